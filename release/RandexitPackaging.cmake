# What both platforms' package rules (release/deb.cmake, release/zip.cmake)
# share: the tree's third-party notices, and project.json, the tree's record
# for release/package.py and the rest of the release tooling.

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
set(RANDEXIT_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/release")
set(RANDEXIT_PROJECT_JSON "${PROJECT_BINARY_DIR}/project.json")

# Writes THIRD-PARTY-NOTICES.txt from the link record (LINK_RECORD) of the
# tool (PROGRAM_FILE, in the tree's top folder), pointing at the project's own
# licence as the package holds it (LICENCE_FILE), and sets RANDEXIT_NOTICES
# to it; where it cannot, adds the reason to RANDEXIT_PACKAGE_REFUSALS.
macro(randexit_package_tool program_file link_record licence_file)
    set(RANDEXIT_PROGRAM "${PROJECT_BINARY_DIR}/${program_file}")
    set(RANDEXIT_LINK_RECORD "${link_record}")
    set(RANDEXIT_NOTICES "${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt")
    if(RANDEXIT_PACKAGING_PYTHON)
        add_custom_command(
            OUTPUT "${RANDEXIT_NOTICES}"
            COMMAND "${Python3_EXECUTABLE}" "${RANDEXIT_PACKAGING_DIR}/notices.py" "${RANDEXIT_PROJECT_JSON}"
                    "${licence_file}" "${RANDEXIT_NOTICES}"
            DEPENDS randexit "${RANDEXIT_PROJECT_JSON}" "${RANDEXIT_PACKAGING_DIR}/notices.py"
                    "${RANDEXIT_PACKAGING_DIR}/linkage.py"
            COMMENT "Third-party notices from the tool's link record"
            VERBATIM)
    else()
        # A package without its notices may not be redistributed, so none is made.
        list(APPEND RANDEXIT_PACKAGE_REFUSALS "python3 and python3-debian are needed to write the third-party notices")
    endif()
endmacro()

# Writes project.json: the project's facts (CMakeLists.txt), and what the
# release tooling needs to know of this tree: the kind of package it makes
# (PACKAGE, deb or zip) and for which processor (ARCHITECTURE, as the package
# names it), the tool and its link record, the program that made the tool's
# import libraries where it has any (Windows), the cmake that installs the
# package's files, and why no package may be made (empty when one may).
function(randexit_write_project_json package architecture)
    list(JOIN RANDEXIT_PACKAGE_REFUSALS "; " refusal)
    set(json "{")
    set(separator "")
    foreach(pair IN ITEMS name=PROJECT_NAME version=PROJECT_VERSION description=PROJECT_DESCRIPTION
                          vendor=RANDEXIT_VENDOR contact=RANDEXIT_CONTACT year=RANDEXIT_YEAR
                          license=RANDEXIT_LICENSE homepage=RANDEXIT_HOMEPAGE
                          deb_synopsis=RANDEXIT_DEB_SYNOPSIS deb_description=RANDEXIT_DEB_DESCRIPTION
                          windows_description=RANDEXIT_WINDOWS_DESCRIPTION
                          winget_identifier=RANDEXIT_WINGET_IDENTIFIER winget_description=RANDEXIT_WINGET_DESCRIPTION
                          package=package architecture=architecture program=RANDEXIT_PROGRAM
                          link_record=RANDEXIT_LINK_RECORD import_librarian=RANDEXIT_DLLTOOL
                          cmake=CMAKE_COMMAND source_dir=PROJECT_SOURCE_DIR
                          refusal=refusal)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 key)
        list(GET pair 1 variable)
        set(value "${${variable}}")
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(REPLACE "\n" "\\n" value "${value}")
        string(REPLACE "\t" "\\t" value "${value}")
        string(APPEND json "${separator}\n  \"${key}\": \"${value}\"")
        set(separator ",")
    endforeach()
    # Rewritten only when it changes, since the notices and copyright file are made from it.
    file(WRITE "${RANDEXIT_PROJECT_JSON}.new" "${json}\n}\n")
    file(COPY_FILE "${RANDEXIT_PROJECT_JSON}.new" "${RANDEXIT_PROJECT_JSON}" ONLY_IF_DIFFERENT)
    file(REMOVE "${RANDEXIT_PROJECT_JSON}.new")
endfunction()
