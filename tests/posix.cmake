# The POSIX tool's tests beyond the unit suite. Included from tests/.

set(tool "$<TARGET_FILE:randexit>")

# The release tooling's reading of link records and copyright files.
if(Python3_Interpreter_FOUND)
    add_test(NAME unit.packaging COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/packaging_test.py")
    set_tests_properties(unit.packaging PROPERTIES LABELS unit)
endif()

# End-to-end cases of the built tool, one CTest test each.
foreach(case IN ITEMS output-format quiet-stderr ignores-arguments-and-environment dev-full closed-stdout
                      closed-pipe)
    add_script_test("e2e.${case}" e2e_posix.sh LABELS e2e ARGS "${tool}" "${case}")
endforeach()
add_script_test(e2e.shape-of-200-runs e2e_posix.sh LABELS e2e ARGS "${tool}" shape-of-200-runs)

# Faults injected into the real binary from outside; each skips with its
# reason where strace or mount namespaces are missing.
foreach(case IN ITEMS eintr-on-first-getrandom enosys-on-every-getrandom enosys-and-no-file-opens
                      enosys-then-eintr-on-read enosys-then-short-reads eio-on-stdout-write
                      eio-on-stdout-close regular-file-at-dev-urandom)
    add_script_test("faults.${case}" faults_posix.sh LABELS e2e ARGS "${tool}" "${case}")
endforeach()

# A sanitizer runtime opens and writes files of its own, so only the tool as
# shipped is audited and checked for its hardening.
if(NOT RANDEXIT_SANITIZE)
    add_script_test(audit.one-run audit_posix.sh LABELS e2e ARGS "${tool}" "$<TARGET_OBJECTS:randexit>")
    add_script_test(hardening.elf hardening_elf.sh LABELS e2e
                    ARGS "${tool}" "${PROJECT_BINARY_DIR}/compile_commands.json" "${RANDEXIT_TOOL_LIBC}"
                         "${RANDEXIT_TOOL_LINKING}" "${PROJECT_VERSION}" "$<TARGET_OBJECTS:randexit>")
endif()

add_script_test(load.1000-runs-16-at-a-time load_posix.sh LABELS e2e slow ARGS "${tool}")

if(RANDEXIT_SANITIZE)
    # A finding must fail a test even where the test expects exit status 1.
    # LeakSanitizer cannot run under ptrace, so the strace cases go without
    # it; leaks are looked for in the other runs.
    get_property(end_to_end_tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS end_to_end_tests)
        set(detect_leaks 1)
        if(test MATCHES "^faults\\.")
            set(detect_leaks 0)
        endif()
        set_tests_properties(${test} PROPERTIES ENVIRONMENT
            "ASAN_OPTIONS=exitcode=86:detect_leaks=${detect_leaks};UBSAN_OPTIONS=halt_on_error=1:exitcode=86:print_stacktrace=1")
    endforeach()
else()
    # Packaging: install rules, the manual page, the .deb.
    add_script_test(docs.man-page-lint man_lint.sh LABELS e2e ARGS "${PROJECT_SOURCE_DIR}/docs/randexit.1")
    add_script_test(package.install-rules install_check.sh LABELS e2e
                    ARGS "${CMAKE_COMMAND}" "${PROJECT_BINARY_DIR}")
    foreach(check IN ITEMS deb lintian)
        add_script_test(package.${check} package_check.sh LABELS e2e
                        ARGS ${check} "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_CPACK_COMMAND}"
                             "${RANDEXIT_TOOL_LIBC}" "${RANDEXIT_TOOL_LINKING}")
    endforeach()
endif()

# The build as a user meets it, in copies of the source tree; slow, and made
# once, by the native preset's tree.
if(RANDEXIT_BUILD_CHECKS)
    foreach(case IN ITEMS failed-configure-starts-afresh parallel-make-reproducible-packages without-musl)
        add_script_test("build.${case}" build_checks.sh LABELS build slow ARGS "${case}" "${PROJECT_SOURCE_DIR}" "${CMAKE_COMMAND}")
        set_tests_properties("build.${case}" PROPERTIES RUN_SERIAL ON TIMEOUT 1800)
    endforeach()
endif()
