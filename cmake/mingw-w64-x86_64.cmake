# Cross-builds for Windows x86-64 with Debian's MinGW-w64 (the posix thread
# model), and runs the built programs under Wine, so CTest can test them.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RANDEXIT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RANDEXIT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RANDEXIT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RANDEXIT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RANDEXIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each build tree has a Wine prefix of its own, made on first use.
find_program(RANDEXIT_WINE NAMES wine wine64)
if(RANDEXIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
endif()
