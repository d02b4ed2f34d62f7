# randexit_toolchain_needs(MISSING-VARIABLE WHY): for a toolchain file, which
# runs before any language is enabled, so that a machine without the tools
# stops there, and no compiler test writes a half-made cache that a later run
# would take for a good one. Stops the configure with "<what is missing> is
# (are) not installed; WHY" when the list MISSING-VARIABLE names is not empty.
# Under `cmake -P`, for the Makefile, it only prints that line, or nothing
# when all is here, and ends the toolchain file either way.
macro(randexit_toolchain_needs missing_variable why)
    if(${missing_variable})
        list(LENGTH ${missing_variable} randexit_count)
        list(JOIN ${missing_variable} ", " randexit_text)
        if(randexit_count EQUAL 1)
            string(APPEND randexit_text " is not installed; ${why}")
        else()
            string(APPEND randexit_text " are not installed; ${why}")
        endif()
        if(CMAKE_SCRIPT_MODE_FILE)
            message(NOTICE "${randexit_text}")
            return()
        endif()
        message(FATAL_ERROR "${randexit_text}")
    endif()
    if(CMAKE_SCRIPT_MODE_FILE)
        return()
    endif()
endmacro()
