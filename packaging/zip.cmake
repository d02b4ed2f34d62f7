# The Windows executable's zip. A zip's user unpacks one folder: the
# executable with its documents, the licence under a name that Windows opens.
# Included from src/windows/CMakeLists.txt.

randexit_package_tool(randexit.exe "${link_record}" x64 LICENSE.txt)

install(TARGETS randexit RUNTIME DESTINATION .)
# The documents with CRLF line ends, as Windows' own text files have them.
set(documents "${PROJECT_SOURCE_DIR}/README.md=README.md" "${PROJECT_SOURCE_DIR}/LICENSE=LICENSE.txt")
if(RANDEXIT_PACKAGING_PYTHON)
    list(APPEND documents "${RANDEXIT_NOTICES}=THIRD-PARTY-NOTICES.txt")
endif()
set(zip_documents "")
foreach(document IN LISTS documents)
    string(REPLACE "=" ";" document "${document}")
    list(GET document 0 source)
    list(GET document 1 name)
    add_custom_command(
        OUTPUT "${PROJECT_BINARY_DIR}/zip/${name}"
        COMMAND "${CMAKE_COMMAND}" -DINPUT=${source} -DOUTPUT=${PROJECT_BINARY_DIR}/zip/${name}
                -P "${PROJECT_SOURCE_DIR}/cmake/CrlfCopy.cmake"
        DEPENDS "${source}" "${PROJECT_SOURCE_DIR}/cmake/CrlfCopy.cmake"
        VERBATIM)
    list(APPEND zip_documents "${PROJECT_BINARY_DIR}/zip/${name}")
endforeach()
install(FILES ${zip_documents} DESTINATION .)
add_custom_target(randexit_package_files ALL DEPENDS ${zip_documents})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "randexit-${PROJECT_VERSION}-win64")
# `make sign` puts the signed copy of the exe into the zip.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ZipSignedExe.cmake")
randexit_include_cpack()
