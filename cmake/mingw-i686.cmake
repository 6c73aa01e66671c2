# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VOXTERA_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VOXTERA_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VOXTERA_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${VOXTERA_MINGW_TRIPLE}-windres)

# Libraries and headers only from the MinGW tree; the build machine's own
# headers (glibc, Mesa) must never reach the Windows compiler.
set(CMAKE_FIND_ROOT_PATH /usr/${VOXTERA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE arithmetic instead of the x87 stack, so single-precision results are
# rounded like the x86-64 Linux build's (no 80-bit intermediates).
# The 32-bit C runtime's malloc aligns to 8 bytes, yet g++ takes plain
# operator new to give 16: with the threshold at 8, types aligned to 16 (SSE
# lanes in vectors) get the aligned operator new instead of misaligned blocks.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -faligned-new=8")

# The programs and the plug-in need nothing but Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs run under Wine (ctest, and GoogleTest's test discovery).
find_program(VOXTERA_WINE wine)
if(VOXTERA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${VOXTERA_WINE})
endif()
