# Run by CPack after it has made the .deb: records in the Static-Built-Using
# field the source packages whose code the binary holds, from its link
# record, as Debian does for statically linked binaries. CPack has no way to
# add a field, so the package is opened and built again by dpkg-deb, which
# honours SOURCE_DATE_EPOCH as CPack does.

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    execute_process(
        COMMAND "${CPACK_RANDEXIT_PYTHON}" "${CPACK_RANDEXIT_PACKAGING_DIR}/linkage.py" static-built-using
                "${CPACK_RANDEXIT_LINK_RECORD}"
        OUTPUT_VARIABLE built_using OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    if(built_using STREQUAL "")
        continue()
    endif()
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${tree}/DEBIAN/control" control)
    if(NOT control MATCHES "\nInstalled-Size:")
        message(FATAL_ERROR "randexit: no Installed-Size field in ${deb} to put Static-Built-Using before")
    endif()
    string(REPLACE "\nInstalled-Size:" "\nStatic-Built-Using: ${built_using}\nInstalled-Size:" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
