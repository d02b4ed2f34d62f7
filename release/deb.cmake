# The Linux tool's install rules, which release/package.py makes its .deb
# from. Only a musl static-pie tool is packaged: it needs nothing at run time,
# and Debian's Static-Built-Using names the musl it holds. Included from
# release/CMakeLists.txt.

# The package's architecture is the tool's: Debian's name for the compiler's
# target, not the machine's (dpkg --print-architecture), which a cross
# build's tool does not run on. dpkg-architecture checks the triplet against
# CC's, so it is given the compiler.
find_program(RANDEXIT_DPKG_ARCHITECTURE dpkg-architecture)
set(deb_architecture "")
if(RANDEXIT_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "CC=${CMAKE_C_COMPILER}"
                "${RANDEXIT_DPKG_ARCHITECTURE}" -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
        OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set_target_properties(randexit_libc PROPERTIES RANDEXIT_DEB_ARCHITECTURE "${deb_architecture}")
# The notices point at the licence as this package holds it: the copyright file beside them.
randexit_package_tool(randexit "${link_record}" copyright)

install(TARGETS randexit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page and the changelog are kept compressed, as man and Debian
# expect; -n keeps the file's name and time out, so that builds stay
# reproducible. The README and the documents it links to stay as they are,
# under the names their links give, as Debian leaves linked HTML pages
# uncompressed.
find_program(RANDEXIT_GZIP gzip REQUIRED)
set(package_files "")
file(GLOB linked_documents CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${linked_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
foreach(document IN ITEMS "${PROJECT_SOURCE_DIR}/docs/randexit.1" "${PROJECT_SOURCE_DIR}/docs/changelog")
    get_filename_component(name "${document}" NAME)
    add_custom_command(
        OUTPUT "${PROJECT_BINARY_DIR}/docs/${name}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/docs"
        COMMAND "${RANDEXIT_GZIP}" -9nc "${document}" > "${PROJECT_BINARY_DIR}/docs/${name}.gz"
        DEPENDS "${document}"
        VERBATIM)
    list(APPEND package_files "${PROJECT_BINARY_DIR}/docs/${name}.gz")
endforeach()
install(FILES "${PROJECT_BINARY_DIR}/docs/randexit.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${PROJECT_BINARY_DIR}/docs/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(RANDEXIT_PACKAGING_PYTHON)
    set(notices_gz "${PROJECT_BINARY_DIR}/docs/THIRD-PARTY-NOTICES.txt.gz")
    add_custom_command(
        OUTPUT "${notices_gz}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/docs"
        COMMAND "${RANDEXIT_GZIP}" -9nc "${RANDEXIT_NOTICES}" > "${notices_gz}"
        DEPENDS "${RANDEXIT_NOTICES}"
        VERBATIM)
    list(APPEND package_files "${RANDEXIT_NOTICES}" "${notices_gz}")
    install(FILES "${notices_gz}" DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The copyright file names the licences of every library linked into the
# tool, read from each library's own copyright file. glibc's is free-form
# and does not say which terms cover the start files a glibc tool links, so
# a glibc tree, which is never packaged, makes none rather than guess.
if(RANDEXIT_PACKAGING_PYTHON AND tool_libc STREQUAL "musl")
    set(copyright "${PROJECT_BINARY_DIR}/docs/copyright")
    add_custom_command(
        OUTPUT "${copyright}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/docs"
        COMMAND "${Python3_EXECUTABLE}" "${RANDEXIT_RELEASE_DIR}/debian_copyright.py"
                "${PROJECT_BINARY_DIR}/project.json" "${PROJECT_SOURCE_DIR}/LICENSE" "${copyright}"
        DEPENDS "${RANDEXIT_NOTICES}" "${RANDEXIT_PROJECT_JSON}" "${PROJECT_SOURCE_DIR}/LICENSE"
                "${RANDEXIT_RELEASE_DIR}/debian_copyright.py" "${RANDEXIT_RELEASE_DIR}/notices.py"
                "${RANDEXIT_RELEASE_DIR}/linkage.py"
        VERBATIM)
    list(APPEND package_files "${copyright}")
    install(FILES "${copyright}" DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
if(tool_libc STREQUAL "musl")
    # Lintian's overrides for what it misreads in a static-pie musl tool, each with its reason.
    install(FILES "${RANDEXIT_RELEASE_DIR}/lintian-overrides"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME randexit)
else()
    string(CONCAT refusal "packaging needs musl (Debian packages musl-tools and musl-dev): the .deb ships the "
                          "musl static-pie tool, which needs nothing at run time, and this tree's tool links glibc "
                          "dynamically")
    list(APPEND RANDEXIT_PACKAGE_REFUSALS "${refusal}")
endif()
add_custom_target(randexit_package_files ALL DEPENDS ${package_files})

if(NOT deb_architecture MATCHES "^[a-z0-9-]+$")
    list(APPEND RANDEXIT_PACKAGE_REFUSALS
         "the package's architecture is named by dpkg-architecture (Debian package dpkg-dev)")
endif()
# dpkg names the package; the table of processors names it to the release's
# other tools, so the two must agree.
randexit_processor_names(processor "${CMAKE_SYSTEM_PROCESSOR}")
if(NOT processor_deb)
    list(APPEND RANDEXIT_PACKAGE_REFUSALS
         "RandexitPackaging.cmake's table of processors does not know ${CMAKE_SYSTEM_PROCESSOR}")
elseif(deb_architecture AND NOT deb_architecture STREQUAL processor_deb)
    message(FATAL_ERROR "dpkg-architecture names the ${CMAKE_SYSTEM_PROCESSOR} tool's architecture ${deb_architecture}, "
                        "RandexitPackaging.cmake's table of processors ${processor_deb}")
endif()
randexit_write_project_json(deb "${deb_architecture}")
