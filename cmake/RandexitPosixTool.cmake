# The POSIX tool: its C library and linking (RandexitLinuxLinking), and an ELF
# note that says which package and version it is, since it reads no argument
# that could ask. Included from src/ for the randexit target.

randexit_link_tool(randexit)

# The link map: which archive members and start files went into the tool.
set(RANDEXIT_LINK_RECORD "${PROJECT_BINARY_DIR}/randexit.map")
check_linker_flag(CXX "LINKER:-Map=${PROJECT_BINARY_DIR}/CMakeFiles/map-check.map" RANDEXIT_LINKER_TAKES_MAP)
if(RANDEXIT_LINKER_TAKES_MAP)
    target_link_options(randexit PRIVATE "LINKER:-Map=${RANDEXIT_LINK_RECORD}")
endif()

# The package-metadata note of the package-notes format, which `readelf -n`
# shows and crash reporters read. GNU ld 2.39 and later write it;
# the JSON goes through a response file because -Wl, splits at its commas.
check_linker_flag(CXX "LINKER:--package-metadata={}" RANDEXIT_LINKER_TAKES_PACKAGE_METADATA)
if(RANDEXIT_LINKER_TAKES_PACKAGE_METADATA)
    set(metadata "{\"type\":\"deb\",\"name\":\"randexit\",\"version\":\"${PROJECT_VERSION}\"}")
    string(REPLACE "\"" "\\\"" quoted "${metadata}")
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/package-metadata.rsp" CONTENT "--package-metadata=${quoted}\n")
    target_link_options(randexit PRIVATE "LINKER:@${PROJECT_BINARY_DIR}/package-metadata.rsp")
    set_property(TARGET randexit APPEND PROPERTY LINK_DEPENDS "${PROJECT_BINARY_DIR}/package-metadata.rsp")
endif()

# The compilers' banners, which the C library's objects bring along into a
# .comment section that nothing reads; dropped from a release as Debian's
# dh_strip drops it.
if(CMAKE_OBJCOPY)
    add_custom_command(TARGET randexit POST_BUILD
        COMMAND "$<$<CONFIG:Release,MinSizeRel>:${CMAKE_OBJCOPY};--remove-section=.comment;$<TARGET_FILE:randexit>>"
        COMMAND_EXPAND_LISTS VERBATIM)
endif()
