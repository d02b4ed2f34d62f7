# Interface targets carrying the project's warning, hardening and tool flags.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

add_library(randexit_warnings INTERFACE)
add_library(randexit_tool_flags INTERFACE)
add_library(randexit_hardening INTERFACE)

if(MSVC)
    # Written for a native MSVC build, which has not been tested; MSVC's
    # linker already sets ASLR, high-entropy VA and DEP, and /GS is its default.
    target_compile_options(randexit_warnings INTERFACE /W4 /WX /permissive-)
    target_compile_options(randexit_tool_flags INTERFACE /GR- /EHs-c- /D_HAS_EXCEPTIONS=0)
    target_compile_options(randexit_hardening INTERFACE /GS /guard:cf)
    target_link_options(randexit_hardening INTERFACE /guard:cf)
    return()
endif()

# Project code is warning-free under these; third-party code never sees them.
target_compile_options(randexit_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)

# The tool runs without exceptions or RTTI, so no path can reach std::terminate
# (whose exit status 3 would pass for a number) and no libstdc++ is needed at run time.
target_compile_options(randexit_tool_flags INTERFACE -fno-exceptions -fno-rtti -fno-threadsafe-statics)

target_compile_options(randexit_hardening INTERFACE -fstack-protector-strong)
if(MINGW)
    # Every program, the tests too, carries libgcc, libstdc++ and winpthread
    # inside it, so it needs nothing but the DLLs Windows ships.
    add_link_options(-static)
    # Our own guard and failure handler (src/windows/stack_protector.cpp) take
    # the place of libssp's in every Windows program, the tests too.
    add_library(randexit_stack_protector STATIC "${PROJECT_SOURCE_DIR}/src/windows/stack_protector.cpp")
    target_link_libraries(randexit_stack_protector PRIVATE randexit_warnings)
    target_link_libraries(randexit_hardening INTERFACE randexit_stack_protector advapi32)
endif()
if(NOT WIN32)
    # Fortify needs the optimiser, so a Debug build goes without it instead of warning.
    target_compile_options(randexit_hardening INTERFACE
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    check_cxx_compiler_flag(-fstack-clash-protection RANDEXIT_HAVE_STACK_CLASH_PROTECTION)
    if(RANDEXIT_HAVE_STACK_CLASH_PROTECTION)
        target_compile_options(randexit_hardening INTERFACE -fstack-clash-protection)
    endif()
    check_cxx_compiler_flag(-fcf-protection=full RANDEXIT_HAVE_CF_PROTECTION)
    if(RANDEXIT_HAVE_CF_PROTECTION)
        target_compile_options(randexit_hardening INTERFACE -fcf-protection=full)
    endif()
    check_pie_supported(LANGUAGES CXX)
    target_link_options(randexit_hardening INTERFACE
        LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack LINKER:--as-needed)
endif()

if(RANDEXIT_SANITIZE)
    set(RANDEXIT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${RANDEXIT_SANITIZER_FLAGS})
    add_link_options(${RANDEXIT_SANITIZER_FLAGS})
endif()

# A static-pie tool keeps ASLR and needs nothing at run time. Sanitizers need
# their shared runtimes and valgrind cannot follow static glibc's start-up, so
# those builds link dynamically.
set(RANDEXIT_STATIC_PIE OFF)
if(NOT WIN32 AND NOT RANDEXIT_SANITIZE AND RANDEXIT_STATIC)
    check_linker_flag(CXX -static-pie RANDEXIT_HAVE_STATIC_PIE)
    if(RANDEXIT_HAVE_STATIC_PIE)
        set(RANDEXIT_STATIC_PIE ON)
    endif()
endif()
