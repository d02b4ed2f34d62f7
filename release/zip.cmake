# The Windows executable's install rules, which release/package.py makes
# its zip from. A zip's user unpacks one folder: the executable with its
# documents, the licence under a name that Windows opens, and beside them the
# batch files that the README points to, which run the exe beside themselves.
# Included from release/CMakeLists.txt.

randexit_package_tool(randexit.exe "${link_record}" LICENSE.txt)

install(TARGETS randexit RUNTIME DESTINATION .)
# The documents and batch files with CRLF line ends, as Windows' own text
# files have them, whatever the checkout's.
set(documents "${PROJECT_SOURCE_DIR}/README.md=README.md" "${PROJECT_SOURCE_DIR}/LICENSE=LICENSE.txt")
# The documents the README links to, under the names its links give.
file(GLOB linked_documents CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/docs/*.md")
foreach(document IN LISTS linked_documents)
    list(APPEND documents "${PROJECT_SOURCE_DIR}/${document}=${document}")
endforeach()
if(RANDEXIT_PACKAGING_PYTHON)
    list(APPEND documents "${RANDEXIT_NOTICES}=THIRD-PARTY-NOTICES.txt")
endif()
foreach(example IN ITEMS take-number.bat loop.bat pick.bat)
    list(APPEND documents "${PROJECT_SOURCE_DIR}/examples/${example}=${example}")
endforeach()
set(zip_documents "")
foreach(document IN LISTS documents)
    string(REPLACE "=" ";" document "${document}")
    list(GET document 0 source)
    list(GET document 1 name)
    add_custom_command(
        OUTPUT "${PROJECT_BINARY_DIR}/zip/${name}"
        COMMAND "${CMAKE_COMMAND}" -DINPUT=${source} -DOUTPUT=${PROJECT_BINARY_DIR}/zip/${name}
                -P "${CMAKE_CURRENT_LIST_DIR}/CrlfCopy.cmake"
        DEPENDS "${source}" "${CMAKE_CURRENT_LIST_DIR}/CrlfCopy.cmake"
        VERBATIM)
    list(APPEND zip_documents "${PROJECT_BINARY_DIR}/zip/${name}")
    get_filename_component(folder "${name}" DIRECTORY)
    install(FILES "${PROJECT_BINARY_DIR}/zip/${name}" DESTINATION "./${folder}")
endforeach()
add_custom_target(randexit_package_files ALL DEPENDS ${zip_documents})

# Processor: the name winget and the release give it, from the table of processors.
randexit_processor_names(processor "${CMAKE_SYSTEM_PROCESSOR}")
if(NOT processor_winget)
    message(FATAL_ERROR "RandexitPackaging.cmake's table of processors gives ${CMAKE_SYSTEM_PROCESSOR} no Windows names")
endif()
randexit_write_project_json(zip "${processor_winget}")
