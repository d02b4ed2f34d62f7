# The Linux tree's suite: the Linux tool's tests, and the release's, which
# run in the Linux tree: its .deb, the manual page, the release tooling's own
# tests, and the release checks over every tree (make check-release).
# Included from tests/.

set(tool "$<TARGET_FILE:randexit>")
get_target_property(tool_libc randexit_libc RANDEXIT_LIBC)
get_target_property(tool_linking randexit_libc RANDEXIT_LINKING)
get_target_property(deb_architecture randexit_libc RANDEXIT_DEB_ARCHITECTURE)
# The objects of the tool's own code: a glibc tool is linked from the unit tests' objects.
set(tool_objects "$<TARGET_OBJECTS:randexit>")
get_target_property(code_type randexit_code TYPE)
if(code_type STREQUAL "OBJECT_LIBRARY")
    list(APPEND tool_objects "$<TARGET_OBJECTS:randexit_code>")
endif()

# The CryptoAPI session, built natively over the tests' own declarations of
# the platform's types (unit/native), so that its fault matrix runs here too.
add_library(randexit_native_session OBJECT "${PROJECT_SOURCE_DIR}/src/windows/random_bytes.cpp")
target_include_directories(randexit_native_session PUBLIC
    "${CMAKE_CURRENT_SOURCE_DIR}/unit/native" "${PROJECT_SOURCE_DIR}/src/windows")
target_link_libraries(randexit_native_session
    PUBLIC randexit_shared
    PRIVATE randexit_warnings randexit_tool_flags randexit_hardening randexit_fortify)
target_sources(randexit_unit_tests PRIVATE unit/entropy_linux_test.cpp)
target_link_libraries(randexit_unit_tests PRIVATE randexit_native_session)
gtest_discover_tests(randexit_unit_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "unit")

# The release tooling's reading of link records and copyright files.
if(RANDEXIT_PACKAGING_PYTHON)
    add_test(NAME unit.release-tools COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/unit/release_tools_test.py")
    set_tests_properties(unit.release-tools PROPERTIES LABELS unit)
    # The release checks' readers of shipped links and written sizes, over small fixtures.
    foreach(check IN ITEMS shipped_links doc_sizes)
        add_test(NAME unit.${check} COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/release/${check}_test.py")
        set_tests_properties(unit.${check} PROPERTIES LABELS unit)
    endforeach()
endif()

# End-to-end cases of the built tool, one CTest test each.
foreach(case IN ITEMS output-format quiet-stderr ignores-arguments-and-environment dev-full closed-stdout
                      closed-pipe shape-of-200-runs)
    add_script_test("e2e.${case}" linux/e2e_linux.sh LABELS e2e ARGS "${tool}" "${case}")
endforeach()

# Faults injected into the real binary from outside, with strace and with
# the project's own ptrace injector, which delivers chosen data; each skips
# with its reason where strace or mount namespaces are missing.
add_executable(randexit_inject linux/inject.c)
target_link_libraries(randexit_inject PRIVATE randexit_warnings)
foreach(case IN ITEMS eintr-on-first-getrandom enosys-on-every-getrandom fallback-delivers-chosen-bytes
                      fallback-eintr-on-read fallback-device-ends other-getrandom-errors-fail short-writes-go-on
                      eintr-on-write eintr-on-close enosys-and-no-file-opens eio-on-stdout-write
                      eio-on-stdout-close not-a-generator-at-dev-urandom
                      forged-entropy-count getrandom-interrupted-forever getrandom-empty-forever
                      fallback-waits-for-seeding fallback-poll-fails fallback-interruptions-share-the-bound
                      write-interrupted-forever zero-byte-write rlimits)
    add_script_test("faults.${case}" linux/faults_linux.sh LABELS e2e
                    ARGS "${tool}" "$<TARGET_FILE:randexit_inject>" "${case}")
endforeach()
# musl's close turns EINTR into success before the tool sees it, and glibc's
# passes it on; where the tool links musl, a copy of it over the tests' glibc
# shows how the tool's own code takes an interrupted close.
if(tool_libc STREQUAL "musl")
    add_executable(randexit_over_glibc "${PROJECT_SOURCE_DIR}/src/linux/main_linux.cpp")
    target_link_libraries(randexit_over_glibc PRIVATE
        randexit_code randexit_warnings randexit_tool_flags randexit_hardening randexit_fortify)
    add_script_test(faults.eintr-on-close-over-glibc linux/faults_linux.sh LABELS e2e
                    ARGS "$<TARGET_FILE:randexit_over_glibc>" "$<TARGET_FILE:randexit_inject>" eintr-on-close)
    # The same copy is the control that a library in LD_PRELOAD reaches,
    # which the statically linked tool never loads.
    add_library(randexit_preload_getrandom MODULE linux/preload_getrandom.c)
    target_link_libraries(randexit_preload_getrandom PRIVATE randexit_warnings)
    add_script_test(e2e.ld-preload-ignored linux/e2e_linux.sh LABELS e2e
                    ARGS "${tool}" ld-preload-ignored "$<TARGET_FILE:randexit_preload_getrandom>"
                         "$<TARGET_FILE:randexit_over_glibc>")
endif()

# A sanitizer runtime opens and writes files of its own, so only the tool as
# shipped is audited and checked for its hardening.
if(NOT RANDEXIT_SANITIZE)
    add_script_test(audit.one-run linux/audit_linux.sh LABELS e2e ARGS "${tool}" "${tool_objects}")
    add_script_test(hardening.elf linux/hardening_elf.sh LABELS e2e
                    ARGS "${tool}" "${PROJECT_BINARY_DIR}/compile_commands.json" "${tool_libc}"
                         "${tool_linking}" "${PROJECT_VERSION}" "${tool_objects}")
endif()

add_script_test(load.1000-runs-16-at-a-time linux/load_linux.sh LABELS e2e slow ARGS "${tool}")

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
    # Packaging: install rules, the manual page, the .deb, or its refusal
    # where the tool is not the musl one that ships.
    add_script_test(docs.man-page-lint release/man_lint.sh LABELS packaging
                    ARGS "${PROJECT_SOURCE_DIR}/docs/randexit.1")
    add_script_test(package.install-rules release/install_check.sh LABELS packaging
                    ARGS "${CMAKE_COMMAND}" "${PROJECT_BINARY_DIR}" "${tool_libc}")
    if(tool_libc STREQUAL "musl")
        set(deb_checks deb lintian)
    else()
        set(deb_checks refused)
    endif()
    add_script_test(package.sign-sums release/sign_sums_check.sh LABELS packaging)
    add_script_test(package.sign-buildinfo release/sign_buildinfo_check.sh LABELS packaging)
    add_script_test(package.verify-release release/verify_release_check.sh LABELS packaging)
    foreach(check IN LISTS deb_checks)
        add_script_test(package.${check} release/package_check.sh LABELS packaging
                        ARGS ${check} "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_COMMAND}"
                             "${deb_architecture}")
    endforeach()
endif()

# The build as a user meets it, in copies of the source tree: `make
# check-release` runs them (label build), `make test` does not.
foreach(case IN ITEMS failed-configure-starts-afresh parallel-make-reproducible-packages version-from-changelog)
    add_script_test("build.${case}" release/build_checks.sh LABELS build slow
                    ARGS "${case}" "${PROJECT_SOURCE_DIR}" "${CMAKE_COMMAND}")
    set_tests_properties("build.${case}" PROPERTIES RUN_SERIAL ON TIMEOUT 1800)
endforeach()

# The manifests name both processors' zips, so they are checked over both
# Windows trees, which `make check-release` builds where their tools are here.
add_script_test(release.manifests release/manifests_check.sh LABELS build packaging
                ARGS "${PROJECT_SOURCE_DIR}/release/schemas" "${PROJECT_SOURCE_DIR}/build/windows"
                     "${PROJECT_SOURCE_DIR}/build/windows-arm64")

# A cross build's tool runs under the emulator that runs its unit tests; the
# scripts put it in front of the tool, and skip what it would hide.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    get_property(script_tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS script_tests)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "RANDEXIT_EMULATOR=${emulator}")
    endforeach()
endif()
