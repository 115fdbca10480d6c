# What every toolchain for 32-bit Windows with the MinGW-w64 runtime shares; included by the
# toolchain files after they name their compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# The MinGW sysroot and the dependencies that scripts/deps cross-builds next to the sources.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 "${CMAKE_CURRENT_LIST_DIR}/../.deps/i686-w64-mingw32")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests are Windows programs: ctest runs them under Wine through the test bench's wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test")
