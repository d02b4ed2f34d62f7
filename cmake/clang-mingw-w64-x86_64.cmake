# Cross-builds for Windows x86-64 with Debian's clang 19 and lld 19 over the
# MinGW-w64 headers and runtime, and runs the built programs under Wine, so
# CTest can test them. lld, unlike GNU ld, writes the load configuration that
# carries Control Flow Guard, CET compatibility and DependentLoadFlags.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RANDEXIT_MINGW_TRIPLET x86_64-w64-mingw32)

# What the build needs, found before any language is enabled (ToolchainNeeds).
set(RANDEXIT_WINDOWS_PACKAGES "clang-19 lld-19 llvm-19 g++-mingw-w64-x86-64-posix")
set(missing "")
foreach(tool IN ITEMS clang-19 clang++-19 ld.lld-19 llvm-windres-19 llvm-ar-19 llvm-ranlib-19)
    string(MAKE_C_IDENTIFIER "RANDEXIT_TOOL_${tool}" variable)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        list(APPEND missing ${tool})
    endif()
endforeach()
# The MinGW-w64 runtime and libstdc++ come from the GCC cross toolchain.
if(NOT EXISTS "/usr/lib/gcc/${RANDEXIT_MINGW_TRIPLET}" OR NOT EXISTS "/usr/${RANDEXIT_MINGW_TRIPLET}/include/windows.h")
    list(APPEND missing "the MinGW-w64 runtime")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/ToolchainNeeds.cmake")
randexit_toolchain_needs(missing "the Windows build needs the Debian packages ${RANDEXIT_WINDOWS_PACKAGES}")

set(CMAKE_C_COMPILER "${RANDEXIT_TOOL_clang_19}")
set(CMAKE_CXX_COMPILER "${RANDEXIT_TOOL_clang___19}")
set(CMAKE_ASM_COMPILER "${RANDEXIT_TOOL_clang_19}")
set(CMAKE_RC_COMPILER "${RANDEXIT_TOOL_llvm_windres_19}")
set(CMAKE_AR "${RANDEXIT_TOOL_llvm_ar_19}" CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB "${RANDEXIT_TOOL_llvm_ranlib_19}" CACHE FILEPATH "Archive indexer")
foreach(language IN ITEMS C CXX ASM)
    set(CMAKE_${language}_COMPILER_TARGET ${RANDEXIT_MINGW_TRIPLET})
endforeach()
set(CMAKE_RC_FLAGS_INIT "--target=${RANDEXIT_MINGW_TRIPLET}")
# Every program links libgcc and libstdc++ statically, so whatever of them it
# uses is inside it and it needs nothing but the DLLs Windows ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -static")

set(CMAKE_FIND_ROOT_PATH /usr/${RANDEXIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each build tree has a Wine prefix of its own, made on first use.
find_program(RANDEXIT_WINE NAMES wine)
if(RANDEXIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
endif()
