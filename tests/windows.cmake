# The Windows executable's tests: under Wine from batch files, and read back
# out of the file. Included from tests/.

set(exe "$<TARGET_FILE:randexit>")

# The file checks, for either processor.
add_script_test(pe.hardening-imports-resources windows/pe_check.sh LABELS windows
                ARGS "${exe}" "${PROJECT_VERSION}" "${CMAKE_SYSTEM_PROCESSOR}" "${PROJECT_BINARY_DIR}/randexit.map"
                     "${PROJECT_BINARY_DIR}/randexit.msvc.map" "${PROJECT_BINARY_DIR}/randexit.link.log"
                     "${PROJECT_BINARY_DIR}/compile_commands.json" "${CMAKE_NM}" "${CMAKE_OBJDUMP}"
                     "$<TARGET_OBJECTS:randexit>" "$<TARGET_OBJECTS:randexit_code>")
# `make check-release` runs it (label build), `make test` does not.
add_script_test(pe.reproducible build/reproducible_build.sh LABELS windows build slow
                ARGS "${CMAKE_COMMAND}" "${PROJECT_SOURCE_DIR}" "${CMAKE_TOOLCHAIN_FILE}")

# The zip, for either processor's tree.
add_script_test(package.zip packaging/package_check.sh LABELS packaging windows
                ARGS zip "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_COMMAND}")

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    # Debian has no MinGW-w64 runtime, libstdc++ or GoogleTest build for
    # ARM64, so nothing that links them is built: not the unit suite, nor the
    # probes, which stand for the tool only where they are.
    set_target_properties(randexit_unit_tests PROPERTIES EXCLUDE_FROM_ALL ON)
    # The tool under ARM64 Wine, from batch files, goes here.
    return()
endif()

# The unit suite, with the CryptoAPI session over Wine's real CryptoAPI, its
# binding over a scripted loader, the values it passes held to Windows' own
# headers, the stack guard's mixing, and msvcrt's formatting of each byte.
target_sources(randexit_unit_tests PRIVATE unit/crypto_api_constants_test.cpp unit/platform_crypto_api_test.cpp
                                          unit/platform_random_test.cpp unit/stack_guard_test.cpp
                                          unit/format_byte_test.cpp)
# libstdc++'s exception support, which GoogleTest uses, needs winpthread.
target_link_libraries(randexit_unit_tests PRIVATE pthread randexit_windows_runtime randexit_hardening)

if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine_run)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 wine_prefix)
    # One Wine prefix and one wineserver for the whole suite, made ready once
    # before the first test that runs a Windows program and stopped after the
    # last. The server and Wine's own system processes are started here, with
    # no test's output pipe, so that none of them keeps a test waiting.
    add_test(NAME windows.wine-start COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.sh" start
                                             "${wine_run}" "${wine_prefix}")
    add_test(NAME windows.wine-stop COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.sh" stop
                                            "${wine_run}" "${wine_prefix}")
    set_tests_properties(windows.wine-start PROPERTIES FIXTURES_SETUP wine LABELS windows TIMEOUT 600)
    set_tests_properties(windows.wine-stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows)
    # The first listing of the unit tests may also make the Wine prefix, which
    # takes a while on a small machine. The properties are passed on as one
    # flat list, so each value must be a single word.
    gtest_discover_tests(randexit_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600
                         PROPERTIES FIXTURES_REQUIRED wine LABELS unit)
    # Helpers, hardened as the tool is, so that what they show holds for it:
    # a program that ends abnormally in the way it is asked to, and one that
    # reports its stack guard; both start as the tool does, and the second runs
    # its constructors as the tool does too.
    add_executable(abnormal_end windows/abnormal_end_probe.cpp)
    # std::terminate pulls in libstdc++'s exception support, which needs
    # winpthread; libstdc++ has a constructor of its own, not a valid target
    # of the guard, so MinGW-w64's runner runs it (src/windows/constructors.cpp).
    target_link_libraries(abnormal_end PRIVATE randexit_windows_runtime randexit_windows_start randexit_hardening randexit_warnings
                                               pthread)
    # The DLL that abnormal_end loads from its own folder, which leaves a marker
    # when an end runs DLL detach code; it imports KERNEL32 alone.
    add_library(detach_marker SHARED windows/detach_marker_dll.c)
    set_target_properties(detach_marker PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    target_link_options(detach_marker PRIVATE -nostdlib -Wl,--entry=DllMain)
    target_link_libraries(detach_marker PRIVATE kernel32)
    add_dependencies(abnormal_end detach_marker)
    add_executable(stack_guard windows/stack_guard_probe.cpp)
    target_link_libraries(stack_guard PRIVATE randexit_windows_runtime randexit_windows_start
                                              randexit_windows_constructors randexit_hardening randexit_warnings)
    # Reads randexit.exe's version resource the way Explorer and PowerShell do.
    add_executable(version_probe windows/version_probe.cpp)
    target_link_libraries(version_probe PRIVATE randexit_windows_runtime randexit_hardening randexit_warnings version pthread)
    target_link_options(version_probe PRIVATE -municode)

    # A rogue DLL of each name that randexit.exe must never load from its own
    # folder, and a naive program that does load it from there: the control
    # that shows the plant works. The rogue imports KERNEL32 alone.
    set(planted_names advapi32 bcrypt crypt32 gdi32 imm32 rsaenh user32 version win32u zlib1)
    foreach(name IN LISTS planted_names)
        add_library(rogue_${name} SHARED windows/rogue_dll.c)
        set_target_properties(rogue_${name} PROPERTIES
            OUTPUT_NAME ${name} PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/rogue"
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/rogue")
        target_link_options(rogue_${name} PRIVATE -nostdlib -Wl,--entry=DllMain)
        target_link_libraries(rogue_${name} PRIVATE kernel32)
        target_compile_definitions(rogue_${name} PRIVATE "ROGUE_MARKER=L\"${name}.dll.ran\"")
    endforeach()
    add_executable(plant_control windows/plant_control.cpp)
    target_link_libraries(plant_control PRIVATE advapi32)
    target_link_options(plant_control PRIVATE -municode)

    # Holds a file open with share mode 0, as another program may hold randexit.exe.
    add_executable(hold_locked windows/hold_locked.c)
    target_link_options(hold_locked PRIVATE -municode)

    set(batch_args "${exe}" "${wine_run}" "${wine_prefix}")
    foreach(case IN ITEMS errorlevel-carries-numbers ignores-arguments provider-disabled readme-examples
                          readme-cmd-snippet)
        add_script_test("e2e.windows.${case}" windows/e2e_windows.sh LABELS e2e windows ARGS ${batch_args} "${case}")
    endforeach()
    set_tests_properties(e2e.windows.errorlevel-carries-numbers PROPERTIES LABELS "e2e;windows;slow")
    # Every example batch file with a variable named ERRORLEVEL planted, in the
    # environment and by a calling script.
    add_script_test(e2e.windows.examples-planted-errorlevel windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} examples-planted-errorlevel)
    # Every example batch file with the exe missing, truncated and locked.
    add_script_test(e2e.windows.examples-start-failures windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} examples-start-failures "$<TARGET_FILE:hold_locked>")
    add_script_test(e2e.windows.stack-guard-differs-per-run windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} stack-guard-differs-per-run "$<TARGET_FILE:stack_guard>")
    add_script_test(e2e.windows.version-resource windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} version-resource "$<TARGET_FILE:version_probe>" "${PROJECT_VERSION}")
    # Each way a Windows program can end abnormally, seen from a batch file,
    # and the normal end by ExitProcess, the control for the detach marker.
    foreach(how IN ITEMS stack-overrun abort terminate pure-virtual-call amsg-exit terminate-without-fast-fail
                         access-violation illegal-instruction
                         integer-overflow datatype-misalignment array-bounds-exceeded float-stack-check invalid-handle
                         normal-end)
        add_script_test("e2e.windows.abnormal-end.${how}" windows/e2e_windows.sh LABELS e2e windows
                        ARGS ${batch_args} abnormal-end "$<TARGET_FILE:abnormal_end>" "${how}"
                             "$<TARGET_FILE:detach_marker>")
    endforeach()
    # The DLLs Wine loads during CryptAcquireContextW, and ADVAPI32, which
    # the tool loads itself; rsaenh only where the provider is named by bare
    # file name, since a full path is never searched for.
    foreach(name IN LISTS planted_names)
        if(NOT name STREQUAL "rsaenh")
            add_script_test("e2e.windows.planted-dll.${name}" windows/e2e_windows.sh LABELS e2e windows
                            ARGS ${batch_args} planted-dll "$<TARGET_FILE:rogue_${name}>" "$<TARGET_FILE:plant_control>")
        endif()
    endforeach()
    # ADVAPI32, the DLL the tool loads by name, claimed by an external manifest.
    add_script_test(e2e.windows.external-manifest windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} external-manifest "$<TARGET_FILE:rogue_advapi32>")
    add_script_test(package.sign packaging/sign_check.sh LABELS packaging windows
                    ARGS "${PROJECT_BINARY_DIR}" "${CMAKE_COMMAND}" "${wine_run}" "${wine_prefix}")
    add_script_test(e2e.windows.planted-dll.rsaenh-by-bare-image-path windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} planted-dll "$<TARGET_FILE:rogue_rsaenh>" "$<TARGET_FILE:plant_control>"
                         bare-image-path)
    get_property(windows_tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS windows_tests)
        if(test MATCHES "^(e2e\\.windows\\.|package\\.sign$)")
            set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED wine)
        endif()
    endforeach()
endif()

# The manifests name both processors' zips: this tree's and the windows-arm64 preset's.
add_script_test(package.manifests packaging/manifests_check.sh LABELS packaging windows
                ARGS "${PROJECT_SOURCE_DIR}/packaging/schemas" "${PROJECT_BINARY_DIR}"
                     "${PROJECT_SOURCE_DIR}/build/windows-arm64")
