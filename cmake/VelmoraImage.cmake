# velmora_load_config(TARGET): gives the executable the load configuration of
# resources/image/load_config.cpp (imports resolved from System32 only). GNU ld links the
# structure without filling the image's load-configuration directory: a step after the link
# does, from the linker's map. lld and the Microsoft linker need no help.
function(velmora_load_config target)
  target_link_libraries(${target} PRIVATE velmora_load_config)
  if(MINGW)
    # Nothing refers to the structure: kept by name when the link drops unreferenced sections.
    target_link_options(${target} PRIVATE "-Wl,--require-defined=__load_config_used")
  endif()
  if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(map "$<TARGET_FILE:${target}>.map")
    target_link_options(${target} PRIVATE "-Wl,-Map=${map}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/set_load_config.py"
              $<TARGET_FILE:${target}> "${map}"
      VERBATIM)
  endif()
endfunction()

# velmora_after_gnu_ld(TARGET TOOL): runs tools/TOOL on the linked image, with GNU ld only.
function(velmora_after_gnu_ld target tool)
  if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/${tool}" $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# velmora_read_only_resources(TARGET): the program's resources (its payload and picture among them)
# in a read-only section, as lld and the Microsoft linker leave them, starting on a page of the
# file, which neither GNU ld nor lld does at their file alignment of 512 bytes: a step after the
# link (tools/read_only_rsrc.py says why it matters).
function(velmora_read_only_resources target)
  if(MINGW)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/read_only_rsrc.py"
              $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# velmora_zero_fill_eh_frame(TARGET): the unwind tables of the C runtime's objects, which nothing in
# a program without exceptions reads and GNU ld keeps, loaded as zeros instead of carried in the
# file (tools/zero_fill_eh_frame.py says why that is safe). Before signing.
function(velmora_zero_fill_eh_frame target)
  velmora_after_gnu_ld(${target} zero_fill_eh_frame.py)
endfunction()

# Signing: a build configured with VELMORA_SIGN_PFX and VELMORA_SIGN_PASS_FILE in the environment
# (and VELMORA_SIGN_TIMESTAMP_URL, if wanted) is a signed release: scripts/sign signs the product's
# programs and DLLs before they are packed, and the installer after its link. Without them nothing
# is signed and the build is what it always was, byte for byte.
set(VELMORA_SIGN_COMMAND)
if(NOT "$ENV{VELMORA_SIGN_PFX}" STREQUAL "")
  if(NOT CMAKE_HOST_UNIX)
    message(FATAL_ERROR "scripts/sign (osslsigncode) signs on Linux; on Windows sign with signtool")
  endif()
  set(VELMORA_SIGN_COMMAND "${CMAKE_COMMAND}" -E env "VELMORA_SIGN_PFX=$ENV{VELMORA_SIGN_PFX}"
      "VELMORA_SIGN_PASS_FILE=$ENV{VELMORA_SIGN_PASS_FILE}"
      "VELMORA_SIGN_TIMESTAMP_URL=$ENV{VELMORA_SIGN_TIMESTAMP_URL}" "${PROJECT_SOURCE_DIR}/scripts/sign")
  message(STATUS "Signing with $ENV{VELMORA_SIGN_PFX}")
endif()

# velmora_sign(TARGET): in a signed build, signs the target's file after its link (and after the
# steps that change the image, which come first).
function(velmora_sign target)
  if(VELMORA_SIGN_COMMAND)
    add_custom_command(TARGET ${target} POST_BUILD COMMAND ${VELMORA_SIGN_COMMAND} $<TARGET_FILE:${target}>
                       VERBATIM)
  endif()
endfunction()
