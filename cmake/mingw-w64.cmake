# Cross-compiles the Windows console build with Debian's mingw-w64 (x86-64).
# Usage: cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The processor level (TAVIK_ARCH, x86-64-v2 by default) and link-time
# optimisation apply as in the native build; the archiver of the toolchain
# (gcc-ar, which knows the LTO plugin) is found next to the compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model first (its libstdc++ is complete), then the win32 one.
find_program(TAVIK_MINGW_CXX NAMES
  x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++
  REQUIRED)
set(CMAKE_CXX_COMPILER ${TAVIK_MINGW_CXX})

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
