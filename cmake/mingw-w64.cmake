# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-threads
# compilers, for std::thread). Tests run under Wine through CMake's emulator:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# builds the engine, velko-crc32sum.exe and their tests; `ctest` runs them.
# With a static Qt for Windows named in CMAKE_PREFIX_PATH (the folder
# scripts/build-qt-windows.sh --print names), it builds the window too:
#   cmake -S . -B build-windows-gui -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_PREFIX_PATH="$(scripts/build-qt-windows.sh --print)"
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Packages built for Windows outside the sysroot (a Qt in a cache folder):
# every folder of CMAKE_PREFIX_PATH is a root of the search too, since a
# prefix is otherwise looked for under the sysroot only. A prefix inside a
# root is searched where it is, not re-rooted.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libgcc, libstdc++ or winpthread DLLs to find.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC on Windows cannot align the stack beyond 16 bytes, yet spills 256- and
# 512-bit vectors with aligned moves; the assembler turns those into unaligned
# ones, which cost nothing on aligned data.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

find_program(VELKO_WINE NAMES wine64 wine)
if(VELKO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKO_WINE})
endif()
