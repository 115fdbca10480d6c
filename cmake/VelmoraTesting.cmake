# The test bench: every test executable is a Windows program that ctest runs under Wine through
# scripts/wine-test (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR). All tests of a run share one
# bench (prefix, wineserver, Xvfb), made by the wine_bench fixture and stopped after the last test.
find_package(GTest CONFIG REQUIRED)

set(VELMORA_BENCH_DIR "${CMAKE_BINARY_DIR}/wine-bench" CACHE PATH "the test bench's Wine prefix and display")

if(CMAKE_CROSSCOMPILING)
  add_test(NAME wine_bench_setup COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-test" --setup)
  add_test(NAME wine_bench_cleanup COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-test" --cleanup)
  set_tests_properties(wine_bench_setup PROPERTIES FIXTURES_SETUP wine_bench
                       ENVIRONMENT "VELMORA_BENCH_DIR=${VELMORA_BENCH_DIR}")
  set_tests_properties(wine_bench_cleanup PROPERTIES FIXTURES_CLEANUP wine_bench
                       ENVIRONMENT "VELMORA_BENCH_DIR=${VELMORA_BENCH_DIR}")
endif()

# velmora_wine_test(NAME COMMAND...
#   [DESKTOP WxH]      size of the virtual desktop the program sees (default 1366x768)
#   [CLEAN_DRIVE_C]    drive C holds only Wine's own folders when the test starts
#   [TIMEOUT seconds])
# Adds a ctest test that runs a Windows program of this build on the bench.
function(velmora_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 t "CLEAN_DRIVE_C" "DESKTOP;TIMEOUT" "COMMAND")
  add_test(NAME ${name} COMMAND ${t_COMMAND})
  set(env "VELMORA_BENCH_DIR=${VELMORA_BENCH_DIR}" "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(t_DESKTOP)
    list(APPEND env "VELMORA_DESKTOP=${t_DESKTOP}")
  endif()
  if(t_CLEAN_DRIVE_C)
    list(APPEND env "VELMORA_CLEAN_C=1")
  endif()
  if(NOT t_TIMEOUT)
    set(t_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${t_TIMEOUT})
  if(CMAKE_CROSSCOMPILING)
    # One Wine program at a time on the bench; ctest holds the lock, so a test's timeout
    # starts when it runs, not while it waits.
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_bench RESOURCE_LOCK wine_bench)
  endif()
endfunction()

# velmora_gtest(NAME SOURCES... [LIBRARIES libs...] [DESKTOP WxH] [CLEAN_DRIVE_C] [TIMEOUT s])
# A GoogleTest executable run as one ctest test on the bench.
function(velmora_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 t "CLEAN_DRIVE_C" "DESKTOP;TIMEOUT" "SOURCES;LIBRARIES")
  add_executable(${name} ${t_SOURCES})
  target_link_libraries(${name} PRIVATE ${t_LIBRARIES} GTest::gtest GTest::gtest_main)
  set(extra)
  if(t_CLEAN_DRIVE_C)
    list(APPEND extra CLEAN_DRIVE_C)
  endif()
  if(t_DESKTOP)
    list(APPEND extra DESKTOP ${t_DESKTOP})
  endif()
  if(t_TIMEOUT)
    list(APPEND extra TIMEOUT ${t_TIMEOUT})
  endif()
  velmora_wine_test(${name} COMMAND ${name} ${extra})
endfunction()
