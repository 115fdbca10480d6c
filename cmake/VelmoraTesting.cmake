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
#   [CODE_PAGES cp...] the system code pages to run under, 936 and/or 1252 (default 936): one
#                      test per code page, NAME under 936 and NAME.cpNNNN under any other
#                      (Wine takes the code page from the locale: zh_CN or en_US)
#   [TIME_ZONE zone]   the program's time zone, as TZ names it (default UTC)
#   [DPI dpi]          the display's scale in dots per inch (default 96); each change of it
#                      restarts the bench's wineserver, so tests of one DPI are best kept together
#   [TIMEOUT seconds]
#   [REQUIRED_IN_CI])  the test may skip (exit code 77, or a GoogleTest skip), shown as skipped,
#                      where the machine lacks what it needs, but not in CI: in a build
#                      configured with CI=true (scripts/build configures on every run), a skip
#                      fails it
# Adds a ctest test that runs a Windows program of this build on the bench.
function(velmora_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 t "CLEAN_DRIVE_C;REQUIRED_IN_CI" "DESKTOP;TIME_ZONE;DPI;TIMEOUT"
                        "COMMAND;CODE_PAGES")
  set(env "VELMORA_BENCH_DIR=${VELMORA_BENCH_DIR}" "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(t_DESKTOP)
    list(APPEND env "VELMORA_DESKTOP=${t_DESKTOP}")
  endif()
  if(t_CLEAN_DRIVE_C)
    list(APPEND env "VELMORA_CLEAN_C=1")
  endif()
  if(t_TIME_ZONE)
    list(APPEND env "VELMORA_TIME_ZONE=${t_TIME_ZONE}")
  endif()
  if(t_DPI)
    list(APPEND env "VELMORA_DPI=${t_DPI}")
  endif()
  if(NOT t_TIMEOUT)
    set(t_TIMEOUT 300)
  endif()
  if(NOT t_CODE_PAGES OR NOT CMAKE_CROSSCOMPILING)
    # Without the bench a program runs once, on the machine's own code page.
    set(t_CODE_PAGES 936)
  endif()
  foreach(code_page IN LISTS t_CODE_PAGES)
    if(NOT code_page MATCHES "^(936|1252)$")
      message(FATAL_ERROR "${name}: the bench has no code page ${code_page} (936 or 1252)")
    endif()
    set(test ${name})
    if(NOT code_page EQUAL 936)
      string(APPEND test ".cp${code_page}")
    endif()
    add_test(NAME ${test} COMMAND ${t_COMMAND})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env};VELMORA_CODE_PAGE=${code_page}"
                         TIMEOUT ${t_TIMEOUT})
    if(t_REQUIRED_IN_CI)
      # A skip: a bench script's exit code 77, or GoogleTest's "[  SKIPPED ]" list.
      set(skipped "\\[  SKIPPED \\]")
      if("$ENV{CI}" STREQUAL "true")
        set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${skipped}")
      else()
        set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "${skipped}")
      endif()
    endif()
    if(CMAKE_CROSSCOMPILING)
      # One Wine program at a time on the bench; ctest holds the lock, so a test's timeout
      # starts when it runs, not while it waits.
      set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_bench RESOURCE_LOCK wine_bench)
    endif()
  endforeach()
endfunction()

# velmora_gtest(NAME SOURCES... [LIBRARIES libs...] [DESKTOP WxH] [CLEAN_DRIVE_C]
#               [CODE_PAGES cp...] [TIME_ZONE zone] [DPI dpi] [TIMEOUT s] [REQUIRED_IN_CI])
# A GoogleTest executable run on the bench, as one ctest test per code page.
function(velmora_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 t "CLEAN_DRIVE_C;REQUIRED_IN_CI" "DESKTOP;TIME_ZONE;DPI;TIMEOUT"
                        "SOURCES;LIBRARIES;CODE_PAGES")
  add_executable(${name} ${t_SOURCES})
  target_link_libraries(${name} PRIVATE ${t_LIBRARIES} GTest::gtest GTest::gtest_main)
  set(extra)
  foreach(option CLEAN_DRIVE_C REQUIRED_IN_CI)
    if(t_${option})
      list(APPEND extra ${option})
    endif()
  endforeach()
  foreach(option DESKTOP TIME_ZONE DPI TIMEOUT)
    if(t_${option})
      list(APPEND extra ${option} ${t_${option}})
    endif()
  endforeach()
  if(t_CODE_PAGES)
    list(APPEND extra CODE_PAGES ${t_CODE_PAGES})
  endif()
  velmora_wine_test(${name} COMMAND ${name} ${extra})
endfunction()
