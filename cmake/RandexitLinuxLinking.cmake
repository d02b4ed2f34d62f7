# How the Linux tool is linked, decided once and said at configure time:
#   musl static-pie  where Debian's musl-tools and musl-dev are installed for
#                    the target: the shipped tool, and the only one packaged;
#   glibc dynamic    everywhere else, and for the sanitizers and valgrind
#                    (RANDEXIT_LIBC=glibc); never packaged.
# The unit tests always link the system's C library as usual. A program
# links the decision as the interface target randexit_libc, whose properties
# RANDEXIT_LIBC (musl or glibc) and RANDEXIT_LINKING (static-pie or dynamic)
# tell the tests and the benchmark what it is.

set(RANDEXIT_TOOL_LIBC glibc)
set(RANDEXIT_TOOL_LINKING dynamic)

# Finds musl's files and GCC's parts of a link for the compiler's processor
# and tries the tool's link with them: on success sets found to TRUE, with the
# imported target randexit_musl carrying the recipe; otherwise to FALSE, and
# why_not to the reason. Searched and tried anew at every configure, so
# installing or removing musl takes effect.
function(randexit_find_musl found why_not)
    set(${found} FALSE PARENT_SCOPE)
    set(${why_not} "musl (Debian packages musl-tools and musl-dev, for this processor) is not installed" PARENT_SCOPE)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
       OR NOT CMAKE_LIBRARY_ARCHITECTURE)
        return()
    endif()
    # Debian's musl lives under the GNU triplet with gnu made musl and the ABI
    # kept: x86_64-linux-musl, aarch64-linux-musl, arm-linux-musleabihf.
    string(REGEX REPLACE "-gnu([a-z0-9_]*)$" "-musl\\1" triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
    set(include_dir "/usr/include/${triplet}")
    set(lib_dir "/usr/lib/${triplet}")
    foreach(file IN ITEMS "${include_dir}/stdio.h" "${lib_dir}/rcrt1.o" "${lib_dir}/crti.o" "${lib_dir}/crtn.o"
                          "${lib_dir}/libc.a")
        if(NOT EXISTS "${file}")
            return()
        endif()
    endforeach()
    # GCC's own start and end files, libgcc and its headers (stddef.h, stdarg.h).
    foreach(part IN ITEMS crtbeginS.o crtendS.o include)
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" "-print-file-name=${part}"
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            return()
        endif()
        string(MAKE_C_IDENTIFIER "${part}" name)
        set(gcc_${name} "${path}")
    endforeach()
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
                    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${libgcc}")
        return()
    endif()
    # libstdc++'s header folders, in the compiler's own order; its headers are
    # used for <cstdio> and the like, and no libstdc++ code is linked.
    set(libstdcxx_include_dirs "")
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        if(dir MATCHES "/c\\+\\+/")
            list(APPEND libstdcxx_include_dirs "${dir}")
        endif()
    endforeach()

    # GCC's recipe for a musl static-pie, spelt out, since musl-gcc has no
    # -static-pie: musl's headers in place of glibc's, and musl's start files
    # and libc in place of the driver's defaults. For C++, libstdc++'s headers
    # first; its os_defines.h asks for glibc's version, which musl has none of.
    set(isystem_c "SHELL:-isystem ${include_dir}" "SHELL:-isystem ${gcc_include}")
    list(TRANSFORM libstdcxx_include_dirs PREPEND "SHELL:-isystem " OUTPUT_VARIABLE isystem)
    list(APPEND isystem ${isystem_c})
    # The link is the one GCC's -static-pie asks ld for, given to ld itself:
    # GCC 12 has no -static-pie for 32-bit Arm, where it makes a dynamic PIE
    # instead, and its driver drops -pie whenever -static is given. libgcc goes
    # in a group with libc, since on Arm its division helpers raise SIGFPE
    # through libc's raise().
    set(compile_options -nostdinc "$<$<COMPILE_LANGUAGE:CXX>:-nostdinc++;${isystem};-D__GLIBC_PREREQ(maj,min)=1>"
                        "$<$<COMPILE_LANGUAGE:C>:${isystem_c}>")
    set(link_options -nostdlib "${lib_dir}/rcrt1.o" "${lib_dir}/crti.o" "${gcc_crtbeginS_o}"
                     -static "LINKER:-pie,--no-dynamic-linker,-z,text,--eh-frame-hdr")
    # Link items, so that they follow the objects.
    set(link_items -Wl,--start-group "${lib_dir}/libc.a" "${libgcc}" -Wl,--end-group
                   "${gcc_crtendS_o}" "${lib_dir}/crtn.o")
    add_library(randexit_musl INTERFACE IMPORTED)
    set_target_properties(randexit_musl PROPERTIES
        INTERFACE_COMPILE_OPTIONS "${compile_options}"
        INTERFACE_LINK_OPTIONS "${link_options}"
        INTERFACE_LINK_LIBRARIES "${link_items}")

    # The link itself, tried with a program that formats a 64-bit number with
    # snprintf, which takes libc's printf and, on 32-bit Arm, libgcc's 64-bit
    # division, as the tool's own formatting of its line does.
    message(CHECK_START "Linking a static-pie with the musl of ${lib_dir}")
    try_compile(links SOURCE_FROM_CONTENT musl_static_pie.cpp [=[
#include <cstdio>
int main(int argc, char **)
{
    char line[24];
    return std::snprintf(line, sizeof line, "%llu", 1000000007ULL * static_cast<unsigned>(argc)) > 0 ? 0 : 1;
}
]=]
        LINK_LIBRARIES randexit_musl
        CMAKE_FLAGS -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        CXX_STANDARD ${CMAKE_CXX_STANDARD}
        NO_CACHE
        OUTPUT_VARIABLE log)
    if(NOT links)
        message(CHECK_FAIL "failed")
        file(WRITE "${PROJECT_BINARY_DIR}/CMakeFiles/musl-static-pie.log" "${log}")
        set(${why_not} "the static-pie link with the musl of ${lib_dir} failed (CMakeFiles/musl-static-pie.log)"
            PARENT_SCOPE)
        return()
    endif()
    message(CHECK_PASS "done")
    set(${found} TRUE PARENT_SCOPE)
endfunction()

if(NOT RANDEXIT_LIBC MATCHES "^(auto|musl|glibc)$")
    message(FATAL_ERROR "RANDEXIT_LIBC is '${RANDEXIT_LIBC}'; it takes auto, musl or glibc")
endif()

if(RANDEXIT_SANITIZE)
    set(why "the sanitizers need their shared runtimes")
elseif(RANDEXIT_LIBC STREQUAL "glibc")
    set(why "RANDEXIT_LIBC is glibc (valgrind follows a dynamic start-up); such a build is never packaged")
else()
    randexit_find_musl(musl_found musl_missing)
    if(musl_found)
        set(RANDEXIT_TOOL_LIBC musl)
        set(RANDEXIT_TOOL_LINKING static-pie)
        set(why "its start-up is most of a run, and musl's is a small fraction of glibc's (docs/benchmarks.md)")
    elseif(RANDEXIT_LIBC STREQUAL "musl")
        message(FATAL_ERROR "RANDEXIT_LIBC is musl, but ${musl_missing}")
    else()
        set(why "${musl_missing}; the shipped tool and its package need it, so this build is not packaged")
    endif()
endif()
message(STATUS "randexit: the tool links ${RANDEXIT_TOOL_LIBC} ${RANDEXIT_TOOL_LINKING}: ${why}")

add_library(randexit_libc INTERFACE)
set_target_properties(randexit_libc PROPERTIES RANDEXIT_LIBC ${RANDEXIT_TOOL_LIBC} RANDEXIT_LINKING ${RANDEXIT_TOOL_LINKING})
if(RANDEXIT_TOOL_LIBC STREQUAL "musl")
    target_link_libraries(randexit_libc INTERFACE randexit_musl)
else()
    target_link_libraries(randexit_libc INTERFACE randexit_fortify)
    # GCC's own runtime libraries go in statically where the driver can,
    # so that the tool needs the C library alone.
    check_linker_flag(CXX "-static-libstdc++;-static-libgcc" RANDEXIT_LINKER_TAKES_STATIC_RUNTIME)
    if(RANDEXIT_LINKER_TAKES_STATIC_RUNTIME)
        target_link_options(randexit_libc INTERFACE -static-libstdc++ -static-libgcc)
    endif()
endif()
