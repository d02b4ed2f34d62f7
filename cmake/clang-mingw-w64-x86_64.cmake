# Cross-builds for Windows x86-64 with Debian's clang 19 and lld 19 over the
# MinGW-w64 headers (clang-mingw-w64.cmake), and runs the built programs under
# Wine, so CTest can test them. The tool links no MinGW-w64 library; the unit
# tests and the probes link its runtime and libstdc++.

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RANDEXIT_MINGW_TRIPLET x86_64-w64-mingw32)
# llvm-dlltool's name for the processor.
set(RANDEXIT_DLLTOOL_MACHINE i386:x86-64)

# The Debian packages only this processor's build needs, as release/build-packages.txt marks them.
set(RANDEXIT_WINDOWS_PACKAGES_USE windows-x64)
set(missing "")
# The MinGW-w64 headers, runtime and libstdc++ come from the GCC cross toolchain.
if(NOT EXISTS "/usr/lib/gcc/${RANDEXIT_MINGW_TRIPLET}" OR NOT EXISTS "/usr/${RANDEXIT_MINGW_TRIPLET}/include/windows.h")
    list(APPEND missing "the MinGW-w64 runtime")
endif()

# Every program that links libgcc and libstdc++ links them statically, so
# whatever of them it uses is inside it and it needs nothing but the DLLs
# Windows ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${RANDEXIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each build tree has a Wine prefix of its own, made on first use.
find_program(RANDEXIT_WINE NAMES wine)
if(RANDEXIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake")
