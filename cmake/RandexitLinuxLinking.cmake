# How the POSIX tool is linked, decided once and said at configure time:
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

# Musl's files and GCC's parts of a link, for the musl build; each is searched
# for anew at every configure, so installing or removing musl takes effect.
function(randexit_find_musl found)
    set(${found} FALSE PARENT_SCOPE)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
       OR NOT CMAKE_LIBRARY_ARCHITECTURE)
        return()
    endif()
    string(REGEX REPLACE "-gnu.*$" "-musl" triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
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

    set(RANDEXIT_MUSL_INCLUDE_DIRS ${libstdcxx_include_dirs} "${include_dir}" "${gcc_include}" PARENT_SCOPE)
    set(RANDEXIT_MUSL_START_FILES "${lib_dir}/rcrt1.o" "${lib_dir}/crti.o" "${gcc_crtbeginS_o}" PARENT_SCOPE)
    set(RANDEXIT_MUSL_END_FILES "${lib_dir}/libc.a" "${libgcc}" "${gcc_crtendS_o}" "${lib_dir}/crtn.o" PARENT_SCOPE)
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
    check_linker_flag(CXX -static-pie RANDEXIT_HAVE_STATIC_PIE)
    randexit_find_musl(musl_found)
    if(musl_found AND RANDEXIT_HAVE_STATIC_PIE)
        set(RANDEXIT_TOOL_LIBC musl)
        set(RANDEXIT_TOOL_LINKING static-pie)
        set(why "its start-up is most of a run, and musl's is a small fraction of glibc's (docs/benchmarks.md)")
    elseif(RANDEXIT_LIBC STREQUAL "musl")
        message(FATAL_ERROR "RANDEXIT_LIBC is musl, but musl was not found for this compiler "
                            "(Debian packages musl-tools and musl-dev, and GCC)")
    else()
        set(why "musl (Debian packages musl-tools and musl-dev) is not installed; the shipped tool and its "
                "package need it, so this build is not packaged")
    endif()
endif()
message(STATUS "randexit: the tool links ${RANDEXIT_TOOL_LIBC} ${RANDEXIT_TOOL_LINKING}: ${why}")

add_library(randexit_libc INTERFACE)
set_target_properties(randexit_libc PROPERTIES RANDEXIT_LIBC ${RANDEXIT_TOOL_LIBC} RANDEXIT_LINKING ${RANDEXIT_TOOL_LINKING})
if(RANDEXIT_TOOL_LIBC STREQUAL "musl")
    # GCC's recipe for a musl static-pie, spelt out, since musl-gcc has
    # no -static-pie: musl's headers in place of glibc's, and musl's start
    # files and libc in place of the driver's defaults.
    # For C++, libstdc++'s headers first; its os_defines.h asks for
    # glibc's version, which musl has none of.
    list(TRANSFORM RANDEXIT_MUSL_INCLUDE_DIRS PREPEND "SHELL:-isystem " OUTPUT_VARIABLE isystem)
    set(isystem_c ${isystem})
    list(FILTER isystem_c EXCLUDE REGEX "/c\\+\\+/")
    target_compile_options(randexit_libc INTERFACE -nostdinc
        "$<$<COMPILE_LANGUAGE:CXX>:-nostdinc++;${isystem};-D__GLIBC_PREREQ(maj,min)=1>"
        "$<$<COMPILE_LANGUAGE:C>:${isystem_c}>")
    target_link_options(randexit_libc INTERFACE -nostdlib ${RANDEXIT_MUSL_START_FILES})
    # Link items, so that -static-pie follows CMake's own -pie (the driver
    # obeys the last of them) and the end files follow the objects.
    target_link_libraries(randexit_libc INTERFACE -static-pie ${RANDEXIT_MUSL_END_FILES})
else()
    target_link_libraries(randexit_libc INTERFACE randexit_fortify)
    # GCC's own runtime libraries go in statically where the driver can,
    # so that the tool needs the C library alone.
    check_linker_flag(CXX "-static-libstdc++;-static-libgcc" RANDEXIT_LINKER_TAKES_STATIC_RUNTIME)
    if(RANDEXIT_LINKER_TAKES_STATIC_RUNTIME)
        target_link_options(randexit_libc INTERFACE -static-libstdc++ -static-libgcc)
    endif()
endif()
