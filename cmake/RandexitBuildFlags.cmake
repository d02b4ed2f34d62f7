# Interface targets carrying the project's warning, hardening and tool flags,
# and the decision how the Linux tool is linked.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

add_library(randexit_warnings INTERFACE)
add_library(randexit_tool_flags INTERFACE)
add_library(randexit_hardening INTERFACE)
# _FORTIFY_SOURCE, apart: it only has an effect with a C library that has
# fortified functions, so only such builds carry it.
add_library(randexit_fortify INTERFACE)

if(MSVC)
    # Written for a native MSVC build, which has not been tested; MSVC's
    # linker already sets ASLR, high-entropy VA, DEP and TERMINAL_SERVER_AWARE,
    # /GS is its default and its runtime has the load configuration.
    target_compile_options(randexit_warnings INTERFACE /W4 /WX /permissive-)
    target_compile_options(randexit_tool_flags INTERFACE /GR- /EHs-c- /D_HAS_EXCEPTIONS=0)
    target_compile_options(randexit_hardening INTERFACE /GS /guard:cf)
    target_link_options(randexit_hardening INTERFACE /guard:cf /CETCOMPAT /DEPENDENTLOADFLAG:0x800)
    return()
endif()

# Project code is warning-free under these; third-party code never sees them.
target_compile_options(randexit_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)

# The tool runs without exceptions or RTTI, so no path can reach std::terminate
# (whose exit status 3 would pass for a number) and no libstdc++ is needed at run time.
target_compile_options(randexit_tool_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)

target_compile_options(randexit_hardening INTERFACE -fstack-protector-strong)

if(MINGW)
    include(RandexitWindowsFlags)
else()
    # Fortify needs the optimiser, so a Debug build goes without it instead of warning.
    target_compile_options(randexit_fortify INTERFACE
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection=full)
        string(MAKE_C_IDENTIFIER "RANDEXIT_HAVE${flag}" have)
        check_cxx_compiler_flag(${flag} ${have})
        if(${have})
            target_compile_options(randexit_hardening INTERFACE ${flag})
        endif()
    endforeach()
    check_pie_supported(LANGUAGES C CXX)
    # GNU ld, gold, lld and mold take these; Apple's linker and some BSD ones do not.
    foreach(flag IN ITEMS -z,relro -z,now -z,noexecstack --as-needed)
        string(MAKE_C_IDENTIFIER "RANDEXIT_LINKER_TAKES${flag}" have)
        check_linker_flag(CXX "LINKER:${flag}" ${have})
        if(${have})
            target_link_options(randexit_hardening INTERFACE "LINKER:${flag}")
        endif()
    endforeach()
endif()

if(RANDEXIT_SANITIZE)
    set(RANDEXIT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${RANDEXIT_SANITIZER_FLAGS})
    add_link_options(${RANDEXIT_SANITIZER_FLAGS})
endif()

if(NOT WIN32)
    include(RandexitLinuxLinking)
endif()
