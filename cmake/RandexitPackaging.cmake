# Install rules and CPack: a .deb from a POSIX build, a zip from the Windows
# build, each into its own build tree's packages/ folder. The version is the
# project's. What other projects' code the tool holds is read from its link
# record (RANDEXIT_LINK_RECORD) at build time: THIRD-PARTY-NOTICES.txt, and
# for the .deb a machine-readable copyright file and Static-Built-Using.

include(GNUInstallDirs)

set(RANDEXIT_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
# What the release tooling (packaging/) needs to know of this tree: the
# project's facts, and where the tool and its link record are.
set(program_file randexit)
if(WIN32)
    set(program_file randexit.exe)
endif()
foreach(path IN ITEMS PROJECT_BINARY_DIR RANDEXIT_LINK_RECORD)
    string(REPLACE "\\" "\\\\" json_${path} "${${path}}")
    string(REPLACE "\"" "\\\"" json_${path} "${json_${path}}")
endforeach()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/project.json" @ONLY CONTENT [=[{
  "name": "@PROJECT_NAME@",
  "version": "@PROJECT_VERSION@",
  "description": "@PROJECT_DESCRIPTION@",
  "windows_description": "@RANDEXIT_WINDOWS_DESCRIPTION@",
  "vendor": "@RANDEXIT_VENDOR@",
  "contact": "@RANDEXIT_CONTACT@",
  "license": "@RANDEXIT_LICENSE@",
  "program": "@json_PROJECT_BINARY_DIR@/@program_file@",
  "link_record": "@json_RANDEXIT_LINK_RECORD@"
}
]=])
find_package(Python3 COMPONENTS Interpreter)
set(RANDEXIT_NOTICES "${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt")
if(Python3_Interpreter_FOUND)
    add_custom_command(
        OUTPUT "${RANDEXIT_NOTICES}"
        COMMAND "${Python3_EXECUTABLE}" "${RANDEXIT_PACKAGING_DIR}/notices.py" "${RANDEXIT_LINK_RECORD}" ${program_file}
                "${PROJECT_VERSION}" "${RANDEXIT_NOTICES}"
        DEPENDS randexit "${RANDEXIT_PACKAGING_DIR}/notices.py" "${RANDEXIT_PACKAGING_DIR}/linkage.py"
        COMMENT "Third-party notices from the tool's link record"
        VERBATIM)
    set(RANDEXIT_PACKAGE_FILES "${RANDEXIT_NOTICES}")
else()
    # A package without its notices may not be redistributed, so none is made.
    set(RANDEXIT_PACKAGE_REFUSAL "python3 is needed to write the third-party notices")
endif()

if(WIN32)
    # A zip's user unpacks one folder: the executable with its documents, the
    # licence under a name that Windows opens.
    install(TARGETS randexit RUNTIME DESTINATION .)
    install(FILES README.md DESTINATION .)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
    if(Python3_Interpreter_FOUND)
        install(FILES "${RANDEXIT_NOTICES}" DESTINATION .)
    endif()
else()
    install(TARGETS randexit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # Manual pages, changelogs and long documents are kept compressed, as man
    # and Debian expect; -n keeps the file's name and time out, so that builds
    # stay reproducible.
    find_program(RANDEXIT_GZIP gzip REQUIRED)
    set(compressed "")
    foreach(document IN ITEMS "${PROJECT_SOURCE_DIR}/docs/randexit.1" "${PROJECT_SOURCE_DIR}/docs/changelog")
        get_filename_component(name "${document}" NAME)
        add_custom_command(
            OUTPUT "${PROJECT_BINARY_DIR}/docs/${name}.gz"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/docs"
            COMMAND "${RANDEXIT_GZIP}" -9nc "${document}" > "${PROJECT_BINARY_DIR}/docs/${name}.gz"
            DEPENDS "${document}"
            VERBATIM)
        list(APPEND compressed "${PROJECT_BINARY_DIR}/docs/${name}.gz")
    endforeach()
    install(FILES "${PROJECT_BINARY_DIR}/docs/randexit.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES "${PROJECT_BINARY_DIR}/docs/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    if(Python3_Interpreter_FOUND)
        set(notices_gz "${PROJECT_BINARY_DIR}/docs/THIRD-PARTY-NOTICES.txt.gz")
        set(copyright "${PROJECT_BINARY_DIR}/docs/copyright")
        add_custom_command(
            OUTPUT "${notices_gz}" "${copyright}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/docs"
            COMMAND "${RANDEXIT_GZIP}" -9nc "${RANDEXIT_NOTICES}" > "${notices_gz}"
            COMMAND "${Python3_EXECUTABLE}" "${RANDEXIT_PACKAGING_DIR}/debian_copyright.py"
                    "${PROJECT_BINARY_DIR}/project.json" "${PROJECT_SOURCE_DIR}/LICENSE" "${copyright}"
            DEPENDS "${RANDEXIT_NOTICES}" "${PROJECT_SOURCE_DIR}/LICENSE"
                    "${RANDEXIT_PACKAGING_DIR}/debian_copyright.py"
            VERBATIM)
        list(APPEND compressed "${notices_gz}" "${copyright}")
        install(FILES "${notices_gz}" "${copyright}" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
    # Lintian's overrides for what it misreads in this build, each with its reason.
    set(overrides "")
    if(RANDEXIT_TOOL_LINKING STREQUAL "static-pie")
        list(APPEND overrides static-pie)
    endif()
    if(RANDEXIT_TOOL_LIBC STREQUAL "musl")
        list(APPEND overrides static-built-using)
    endif()
    if(overrides)
        set(text "")
        foreach(name IN LISTS overrides)
            file(READ "${RANDEXIT_PACKAGING_DIR}/lintian/${name}.overrides" part)
            string(APPEND text "${part}")
        endforeach()
        file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/docs/lintian-overrides" CONTENT "${text}")
        install(FILES "${PROJECT_BINARY_DIR}/docs/lintian-overrides"
                DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME randexit)
    endif()
    list(APPEND RANDEXIT_PACKAGE_FILES ${compressed})
endif()
add_custom_target(randexit_package_files ALL DEPENDS ${RANDEXIT_PACKAGE_FILES})

set(CPACK_PACKAGE_NAME randexit)
set(CPACK_PACKAGE_VENDOR "${RANDEXIT_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${RANDEXIT_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cryptographic random number as an exit status or a line")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
# The release link already strips; strip run again would stamp a time into the PE header.
set(CPACK_STRIP_FILES OFF)
set(CPACK_THREADS 0)
set(CPACK_RANDEXIT_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_RANDEXIT_PACKAGING_DIR "${RANDEXIT_PACKAGING_DIR}")
set(CPACK_RANDEXIT_LINK_RECORD "${RANDEXIT_LINK_RECORD}")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "randexit-${PROJECT_VERSION}-win64")
    # `make sign` puts the signed copy of the exe into the zip.
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ZipSignedExe.cmake")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
    set(linking "The binary is statically\nlinked with musl and needs no runtime.")
    if(RANDEXIT_TOOL_LINKING STREQUAL "dynamic")
        set(linking "The binary is linked\ndynamically with the C library.")
        # The shared libraries it needs, as dpkg-shlibdeps reads them from the binary.
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    elseif(RANDEXIT_TOOL_LIBC STREQUAL "glibc")
        # Debian Policy forbids binaries statically linked with glibc.
        set(RANDEXIT_PACKAGE_REFUSAL "the tool is statically linked with glibc, which Debian Policy forbids in a "
                                     "package; install musl (musl-tools, musl-dev) or package the dynamic preset")
    endif()
    # CPack puts the summary in front as the synopsis line.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "randexit draws eight bytes from the kernel's cryptographic random generator
and prints a decimal number of at most nine digits composed from the first
four. Its code reads no arguments, environment or files, and a failed draw is
a failing exit status, never a number. ${linking}")
    # What the binary holds of other source packages, from its link record.
    set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebStaticBuiltUsing.cmake")
endif()
if(DEFINED RANDEXIT_PACKAGE_REFUSAL)
    set(CPACK_RANDEXIT_REFUSAL "${RANDEXIT_PACKAGE_REFUSAL}")
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/RefusePackage.cmake")
endif()

include(CPack)
