# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 GCC.

# The posix thread model: GoogleTest needs std::mutex, which the win32 model of GCC 12 lacks.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-target.cmake")
