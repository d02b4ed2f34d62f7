# Interface targets carrying the flags every program of the project is built
# with, on either platform; each platform's CMakeLists.txt adds its own
# hardening to randexit_hardening.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

add_library(randexit_warnings INTERFACE)
add_library(randexit_tool_flags INTERFACE)
add_library(randexit_hardening INTERFACE)

# Project code is warning-free under these; third-party code never sees them.
target_compile_options(randexit_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)

# The tool's code throws nothing and uses no RTTI, so it needs no libstdc++
# at run time. The C runtime around it can still end a run abnormally (abort,
# for one); how those ends stay distinct from a number is each platform's
# business (src/windows/abnormal_end.cpp).
target_compile_options(randexit_tool_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)

target_compile_options(randexit_hardening INTERFACE -fstack-protector-strong)

if(RANDEXIT_SANITIZE)
    set(RANDEXIT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${RANDEXIT_SANITIZER_FLAGS})
    add_link_options(${RANDEXIT_SANITIZER_FLAGS})
endif()
