# velmora_load_config(TARGET): gives the executable the load configuration of
# resources/image/load_config.cpp (imports resolved from System32 only). GNU ld links the
# structure without filling the image's load-configuration directory: a step after the link
# does, from the linker's map. lld and the Microsoft linker need no help.
function(velmora_load_config target)
  target_link_libraries(${target} PRIVATE velmora_load_config)
  if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
    target_link_options(${target} PRIVATE "-Wl,-Map=${map}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/set_load_config.py"
              $<TARGET_FILE:${target}> "${map}"
      VERBATIM)
  endif()
endfunction()
