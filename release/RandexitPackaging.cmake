# What both platforms' package rules (release/deb.cmake, release/zip.cmake)
# share: the table of every processor's names (the one place to add a
# processor the release ships for), the tree's third-party notices, and
# project.json, the tree's record for release/package.py and the rest of the
# release tooling. Included from the top CMakeLists.txt.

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
set(RANDEXIT_RELEASE_DIR "${PROJECT_SOURCE_DIR}/release")
set(RANDEXIT_PROJECT_JSON "${PROJECT_BINARY_DIR}/project.json")

# Each processor the release knows, by the name CMAKE_SYSTEM_PROCESSOR gives
# it (as the toolchain files set it), and the names the release's packages
# give it, in the order of RANDEXIT_PROCESSOR_COLUMNS: Debian's architecture;
# for a processor with a Windows build, the zip's name after the version (the
# x64 zip kept its first name when the ARM64 one came beside it), winget's
# Architecture, Scoop's key under architecture and the PE header's machine
# (IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_ARM64). Every tree's
# project.json carries the whole table, so that a tool reading one tree knows
# every package's names.
set(RANDEXIT_PROCESSORS x86_64 aarch64 arm)
set(RANDEXIT_PROCESSOR_COLUMNS deb zip winget scoop pe_machine)
set(RANDEXIT_PROCESSOR_NAMES_x86_64 amd64 win64 x64 64bit 0x8664)
set(RANDEXIT_PROCESSOR_NAMES_aarch64 arm64 win-arm64 arm64 arm64 0xAA64)
set(RANDEXIT_PROCESSOR_NAMES_arm armhf)

# Sets PREFIX_COLUMN, for each column of the table, to PROCESSOR's name in it:
# empty where it has none, or where the table does not know the processor.
function(randexit_processor_names prefix processor)
    set(names "")
    if(processor IN_LIST RANDEXIT_PROCESSORS)
        set(names ${RANDEXIT_PROCESSOR_NAMES_${processor}})
    endif()
    foreach(column IN LISTS RANDEXIT_PROCESSOR_COLUMNS)
        set(name "")
        if(names)
            list(POP_FRONT names name)
        endif()
        set(${prefix}_${column} "${name}" PARENT_SCOPE)
    endforeach()
endfunction()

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
            COMMAND "${Python3_EXECUTABLE}" "${RANDEXIT_RELEASE_DIR}/notices.py" "${RANDEXIT_PROJECT_JSON}"
                    "${licence_file}" "${RANDEXIT_NOTICES}"
            DEPENDS randexit "${RANDEXIT_PROJECT_JSON}" "${RANDEXIT_RELEASE_DIR}/notices.py"
                    "${RANDEXIT_RELEASE_DIR}/linkage.py"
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
# package's files, why no package may be made (empty when one may), the
# tree's processor (CMAKE_SYSTEM_PROCESSOR) and the table of every processor's names.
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
    # The tree's processor, and every processor's names, each row without the names it lacks.
    string(APPEND json ",\n  \"processor\": \"${CMAKE_SYSTEM_PROCESSOR}\",\n  \"processors\": {")
    set(separator "")
    foreach(processor IN LISTS RANDEXIT_PROCESSORS)
        randexit_processor_names(names "${processor}")
        set(row "")
        foreach(column IN LISTS RANDEXIT_PROCESSOR_COLUMNS)
            if(NOT names_${column} STREQUAL "")
                if(row)
                    string(APPEND row ", ")
                endif()
                string(APPEND row "\"${column}\": \"${names_${column}}\"")
            endif()
        endforeach()
        string(APPEND json "${separator}\n    \"${processor}\": {${row}}")
        set(separator ",")
    endforeach()
    string(APPEND json "\n  }")
    # Rewritten only when it changes, since the notices and copyright file are made from it.
    file(WRITE "${RANDEXIT_PROJECT_JSON}.new" "${json}\n}\n")
    file(COPY_FILE "${RANDEXIT_PROJECT_JSON}.new" "${RANDEXIT_PROJECT_JSON}" ONLY_IF_DIFFERENT)
    file(REMOVE "${RANDEXIT_PROJECT_JSON}.new")
endfunction()
