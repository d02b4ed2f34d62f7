# What the Windows toolchain files share (clang-mingw-w64-<processor>.cmake,
# which set RANDEXIT_MINGW_TRIPLET, RANDEXIT_WINDOWS_PACKAGES_USE and the list
# "missing" first, then include this file last): Debian's clang 19 and lld 19
# over the MinGW-w64 headers. lld, unlike GNU ld, writes the load
# configuration that carries Control Flow Guard, CET compatibility (x86-64) and
# DependentLoadFlags; llvm-dlltool makes the tool's import libraries
# (src/windows/CMakeLists.txt).

set(CMAKE_SYSTEM_NAME Windows)

# What the build needs, found before any language is enabled (ToolchainNeeds).
foreach(tool IN ITEMS clang-19 clang++-19 ld.lld-19 llvm-windres-19 llvm-ar-19 llvm-ranlib-19 llvm-dlltool-19)
    string(MAKE_C_IDENTIFIER "RANDEXIT_TOOL_${tool}" variable)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        list(APPEND missing ${tool})
    endif()
endforeach()
# The Debian packages of this build, as the project's one list of them names
# them: those of every Windows build, and those of this processor's.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../release/build-packages.txt" RANDEXIT_WINDOWS_PACKAGES
     REGEX "^[^ #]+ +(windows|${RANDEXIT_WINDOWS_PACKAGES_USE}) ")
list(TRANSFORM RANDEXIT_WINDOWS_PACKAGES REPLACE " .*" "")
list(JOIN RANDEXIT_WINDOWS_PACKAGES " " RANDEXIT_WINDOWS_PACKAGES)
include("${CMAKE_CURRENT_LIST_DIR}/ToolchainNeeds.cmake")
randexit_toolchain_needs(missing "the Windows build needs the Debian packages ${RANDEXIT_WINDOWS_PACKAGES}")

set(CMAKE_C_COMPILER "${RANDEXIT_TOOL_clang_19}")
set(CMAKE_CXX_COMPILER "${RANDEXIT_TOOL_clang___19}")
set(CMAKE_ASM_COMPILER "${RANDEXIT_TOOL_clang_19}")
set(CMAKE_RC_COMPILER "${RANDEXIT_TOOL_llvm_windres_19}")
set(CMAKE_AR "${RANDEXIT_TOOL_llvm_ar_19}" CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB "${RANDEXIT_TOOL_llvm_ranlib_19}" CACHE FILEPATH "Archive indexer")
set(RANDEXIT_DLLTOOL "${RANDEXIT_TOOL_llvm_dlltool_19}")
foreach(language IN ITEMS C CXX ASM)
    set(CMAKE_${language}_COMPILER_TARGET ${RANDEXIT_MINGW_TRIPLET})
endforeach()
string(PREPEND CMAKE_RC_FLAGS_INIT "--target=${RANDEXIT_MINGW_TRIPLET} ")
string(PREPEND CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld ")
string(PREPEND CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld ")
# CMake's rules for Windows add ten of MinGW-w64's import libraries to every
# link. None are wanted: the tool links only import libraries of its own, and
# the programs that link MinGW-w64's runtime get the ones it needs from clang.
foreach(language IN ITEMS C CXX)
    set(CMAKE_${language}_STANDARD_LIBRARIES "")
endforeach()
