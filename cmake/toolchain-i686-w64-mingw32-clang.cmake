# Cross-compiling for 32-bit Windows with Debian's Clang and lld, on the MinGW-w64 headers and
# libraries and GCC's C++ library (posix threads), so that the dependencies GCC built link as they
# are: same C++ library, same DWARF unwinding.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)

# Clang looks for GCC's files under a plain version number; Debian's folder is "12-posix".
file(GLOB gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/i686-w64-mingw32/*-posix)
list(SORT gcc_dirs COMPARE NATURAL)
list(POP_BACK gcc_dirs gcc_dir)
if(NOT gcc_dir)
  message(FATAL_ERROR "no posix-thread MinGW-w64 GCC under /usr/lib/gcc/i686-w64-mingw32")
endif()
set(CMAKE_CXX_FLAGS_INIT "-stdlib++-isystem ${gcc_dir}/include/c++ -stdlib++-isystem ${gcc_dir}/include/c++/i686-w64-mingw32 -stdlib++-isystem ${gcc_dir}/include/c++/backward")
foreach(kind EXE SHARED MODULE)
  # -pthread: GCC's posix-thread C++ library calls winpthreads.
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread -L${gcc_dir}")
endforeach()

# Clang has no execution charset but UTF-8: the launcher turns narrow literals into GBK bytes.
set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/../tools/clang_charset.py")
set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/../tools/clang_charset.py")

include("${CMAKE_CURRENT_LIST_DIR}/mingw-target.cmake")
