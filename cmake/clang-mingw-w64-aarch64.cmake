# Cross-builds for Windows on ARM64 with Debian's clang 19 and lld 19 over the
# MinGW-w64 headers (clang-mingw-w64.cmake). Debian has no MinGW-w64 runtime
# or libstdc++ for ARM64, so only the tool is built, which needs neither, over
# the headers that MinGW-w64 shares among processors.

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RANDEXIT_MINGW_TRIPLET aarch64-w64-mingw32)
# llvm-dlltool's name for the processor.
set(RANDEXIT_DLLTOOL_MACHINE arm64)

# The Debian packages only this processor's build needs, as release/build-packages.txt marks them.
set(RANDEXIT_WINDOWS_PACKAGES_USE windows-arm64)
set(missing "")
set(RANDEXIT_MINGW_HEADERS /usr/share/mingw-w64/include)
if(NOT EXISTS "${RANDEXIT_MINGW_HEADERS}/windows.h")
    list(APPEND missing "the MinGW-w64 headers")
endif()
foreach(language IN ITEMS C CXX ASM)
    set(CMAKE_${language}_STANDARD_INCLUDE_DIRECTORIES "${RANDEXIT_MINGW_HEADERS}")
endforeach()
set(CMAKE_RC_FLAGS_INIT "-I${RANDEXIT_MINGW_HEADERS}")
# With no runtime to link a program against, the compiler checks build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

include("${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake")
