# The Windows executable's zip. A zip's user unpacks one folder: the
# executable with its documents, the licence under a name that Windows opens.
# Included from src/windows/CMakeLists.txt.

randexit_package_tool(randexit.exe "${link_record}")

install(TARGETS randexit RUNTIME DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
if(RANDEXIT_PACKAGING_PYTHON)
    install(FILES "${RANDEXIT_NOTICES}" DESTINATION .)
    add_custom_target(randexit_package_files ALL DEPENDS "${RANDEXIT_NOTICES}")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "randexit-${PROJECT_VERSION}-win64")
# `make sign` puts the signed copy of the exe into the zip.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ZipSignedExe.cmake")
randexit_include_cpack()
