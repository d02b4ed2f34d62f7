# The Windows executable: wide console entry, and the resources that say what
# it is: the manifest and the version information, both filled in from
# project(VERSION). Included from src/ for the randexit target.

set(RANDEXIT_COPYRIGHT "Copyright (c) 2026 ${RANDEXIT_VENDOR}; ${RANDEXIT_LICENSE} License")
set(RANDEXIT_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(RANDEXIT_MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/randexit.manifest")
configure_file(windows/randexit.manifest.in "${RANDEXIT_MANIFEST_FILE}" @ONLY)

if(MINGW)
    configure_file(windows/randexit.rc.in "${CMAKE_CURRENT_BINARY_DIR}/randexit.rc" @ONLY)
    target_sources(randexit PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/randexit.rc")
    set_property(SOURCE "${CMAKE_CURRENT_BINARY_DIR}/randexit.rc" APPEND PROPERTY OBJECT_DEPENDS
                 "${RANDEXIT_MANIFEST_FILE}")
    target_link_options(randexit PRIVATE -municode)  # wmain, the wide console entry
    # A PE checksum, which osslsigncode writes when it signs: with it the file
    # is exactly what taking the signature off a signed copy gives back.
    target_link_options(randexit PRIVATE LINKER:--Xlink=-release)
    # lld's map names archive members without their archives; its verbose log
    # names both, so the link keeps that log as its record of what it pulled in.
    target_link_options(randexit PRIVATE LINKER:--Xlink=-verbose)
    set(RANDEXIT_LINK_RECORD "${PROJECT_BINARY_DIR}/randexit.link.log")
    set_property(TARGET randexit PROPERTY RULE_LAUNCH_LINK
                 "\"${PROJECT_SOURCE_DIR}/cmake/link-log.sh\" \"${RANDEXIT_LINK_RECORD}\"")
elseif(MSVC)
    # MSVC's linker embeds a manifest of its own: ours is merged into it as
    # its only trustInfo, so the file still carries exactly one manifest.
    # Untested, like every MSVC build, and without the version resource.
    target_sources(randexit PRIVATE "${RANDEXIT_MANIFEST_FILE}")
    target_link_options(randexit PRIVATE /MANIFESTUAC:NO)
endif()
