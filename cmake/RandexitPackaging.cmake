# Install rules and CPack: a .deb from the native build, a zip from the
# Windows build. The version is the project's.

include(GNUInstallDirs)

if(WIN32)
    # A zip's user unpacks one folder: the executable with its documents.
    install(TARGETS randexit RUNTIME DESTINATION .)
    install(FILES README.md LICENSE DESTINATION .)
else()
    install(TARGETS randexit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # Manual pages and changelogs are kept compressed, as man and Debian expect;
    # -n keeps the file's name and time out, so that builds stay reproducible.
    find_program(RANDEXIT_GZIP gzip REQUIRED)
    foreach(document IN ITEMS randexit.1 changelog)
        add_custom_command(
            OUTPUT "${PROJECT_BINARY_DIR}/docs/${document}.gz"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/docs"
            COMMAND "${RANDEXIT_GZIP}" -9nc "${PROJECT_SOURCE_DIR}/docs/${document}" >
                    "${PROJECT_BINARY_DIR}/docs/${document}.gz"
            DEPENDS "${PROJECT_SOURCE_DIR}/docs/${document}"
            VERBATIM)
    endforeach()
    add_custom_target(randexit_docs ALL DEPENDS "${PROJECT_BINARY_DIR}/docs/randexit.1.gz"
                                                "${PROJECT_BINARY_DIR}/docs/changelog.gz")
    install(FILES "${PROJECT_BINARY_DIR}/docs/randexit.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES "${PROJECT_BINARY_DIR}/docs/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # Debian looks for the licence under this name.
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME randexit)
set(CPACK_PACKAGE_VENDOR "The randexit developers")
set(CPACK_PACKAGE_CONTACT "The randexit developers <maintainers@randexit.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cryptographic random number as an exit status or a line")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/build/packages")
# The release link already strips; strip run again would stamp a time into the PE header.
set(CPACK_STRIP_FILES OFF)
set(CPACK_THREADS 0)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "randexit-${PROJECT_VERSION}-win64")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
    # CPack puts the summary in front as the synopsis line.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "randexit draws eight bytes from the kernel's cryptographic random generator
and prints a decimal number of at most nine digits composed from the first
four. It reads no arguments, environment or files, and a failed draw is a
failing exit status, never a number. The binary is statically linked and
needs no runtime.")
    # A static binary needs no shared library, so the package depends on nothing.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
endif()

include(CPack)
