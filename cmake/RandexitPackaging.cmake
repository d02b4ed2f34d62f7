# What both platforms' packages share: the CPack settings common to the .deb
# and the zip, and randexit_package_tool(), which a platform's package rules
# (packaging/deb.cmake, packaging/zip.cmake) call with what their tool is.
# Each package goes into its own build tree's packages/ folder.

include(GNUInstallDirs)

# The release tooling reads Debian's copyright files with python3-debian, so
# it runs under Debian's interpreter, not whatever python3 comes first on PATH.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter)
set(RANDEXIT_PACKAGING_PYTHON FALSE)
if(Python3_Interpreter_FOUND)
    execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import debian.copyright"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
        set(RANDEXIT_PACKAGING_PYTHON TRUE)
    endif()
endif()
set(RANDEXIT_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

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

# Records what the release tooling (packaging/) needs to know of this tree in
# project.json: the project's facts, where the tool (PROGRAM_FILE, in the
# tree's top folder) and the linker's record of what it pulled in
# (LINK_RECORD) are, and the processor it is for (ARCHITECTURE, as its
# package names it); and writes THIRD-PARTY-NOTICES.txt from that record,
# pointing at the project's own licence as the package holds it (LICENCE_FILE),
# setting RANDEXIT_NOTICES to it, or RANDEXIT_PACKAGE_REFUSAL when it cannot.
macro(randexit_package_tool program_file link_record architecture licence_file)
    set(RANDEXIT_LINK_RECORD "${link_record}")
    set(CPACK_RANDEXIT_LINK_RECORD "${link_record}")
    foreach(path IN ITEMS PROJECT_BINARY_DIR RANDEXIT_LINK_RECORD)
        string(REPLACE "\\" "\\\\" json_${path} "${${path}}")
        string(REPLACE "\"" "\\\"" json_${path} "${json_${path}}")
    endforeach()
    set(json_program_file "${program_file}")
    set(json_architecture "${architecture}")
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/project.json" @ONLY CONTENT [=[{
  "name": "@PROJECT_NAME@",
  "version": "@PROJECT_VERSION@",
  "description": "@PROJECT_DESCRIPTION@",
  "windows_description": "@RANDEXIT_WINDOWS_DESCRIPTION@",
  "vendor": "@RANDEXIT_VENDOR@",
  "contact": "@RANDEXIT_CONTACT@",
  "license": "@RANDEXIT_LICENSE@",
  "homepage": "@RANDEXIT_HOMEPAGE@",
  "architecture": "@json_architecture@",
  "program": "@json_PROJECT_BINARY_DIR@/@json_program_file@",
  "link_record": "@json_RANDEXIT_LINK_RECORD@"
}
]=])
    set(RANDEXIT_NOTICES "${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt")
    if(RANDEXIT_PACKAGING_PYTHON)
        add_custom_command(
            OUTPUT "${RANDEXIT_NOTICES}"
            COMMAND "${Python3_EXECUTABLE}" "${RANDEXIT_PACKAGING_DIR}/notices.py" "${RANDEXIT_LINK_RECORD}"
                    "${program_file}" "${PROJECT_VERSION}" "${licence_file}" "${RANDEXIT_NOTICES}"
            DEPENDS randexit "${RANDEXIT_PACKAGING_DIR}/notices.py" "${RANDEXIT_PACKAGING_DIR}/linkage.py"
            COMMENT "Third-party notices from the tool's link record"
            VERBATIM)
    else()
        # A package without its notices may not be redistributed, so none is made.
        set(RANDEXIT_PACKAGE_REFUSAL "python3 and python3-debian are needed to write the third-party notices")
    endif()
endmacro()

# Makes CPack refuse to package this tree, with the reason, when
# RANDEXIT_PACKAGE_REFUSAL says why; then writes CPack's configuration.
macro(randexit_include_cpack)
    if(DEFINED RANDEXIT_PACKAGE_REFUSAL)
        set(CPACK_RANDEXIT_REFUSAL "${RANDEXIT_PACKAGE_REFUSAL}")
        list(PREPEND CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/RefusePackage.cmake")
    endif()
    include(CPack)
endmacro()
