# Run by CPack after it has staged the zip's files and before it packs them:
# when `make sign` passes a signed copy of randexit.exe
# (-D CPACK_RANDEXIT_SIGNED_EXE=...), that copy goes into the zip in place of
# the build tree's, which stays unsigned.
if(DEFINED CPACK_RANDEXIT_SIGNED_EXE AND NOT CPACK_RANDEXIT_SIGNED_EXE STREQUAL "")
    set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/randexit.exe")
    if(NOT EXISTS "${staged}")
        message(FATAL_ERROR "randexit: no staged randexit.exe at ${staged}")
    endif()
    file(COPY_FILE "${CPACK_RANDEXIT_SIGNED_EXE}" "${staged}")
endif()
