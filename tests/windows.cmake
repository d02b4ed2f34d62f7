# The Windows executable's tests: under Wine from batch files, and read back
# out of the file. Included from tests/.

set(exe "$<TARGET_FILE:randexit>")

if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine_run)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 wine_prefix)
    # Helpers, hardened as the tool is, so that what they show holds for it:
    # a program that ends abnormally in the way it is asked to, and one that
    # reports its stack guard.
    add_executable(abnormal_end windows/abnormal_end_probe.cpp)
    # std::terminate pulls in libstdc++'s exception support, which needs winpthread.
    target_link_libraries(abnormal_end PRIVATE randexit_hardening randexit_warnings pthread)
    target_link_options(abnormal_end PRIVATE -municode)
    add_executable(stack_guard windows/stack_guard_probe.cpp)
    target_link_libraries(stack_guard PRIVATE randexit_hardening randexit_warnings)
    # Reads randexit.exe's version resource the way Explorer and PowerShell do.
    add_executable(version_probe windows/version_probe.cpp)
    target_link_libraries(version_probe PRIVATE randexit_hardening randexit_warnings version pthread)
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

    set(batch_args "${exe}" "${wine_run}" "${wine_prefix}")
    foreach(case IN ITEMS errorlevel-carries-numbers ignores-arguments provider-disabled readme-examples)
        add_script_test("e2e.windows.${case}" e2e_windows.sh LABELS e2e windows ARGS ${batch_args} "${case}")
    endforeach()
    set_tests_properties(e2e.windows.errorlevel-carries-numbers PROPERTIES LABELS e2e windows slow)
    add_script_test(e2e.windows.stack-guard-differs-per-run e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} stack-guard-differs-per-run "$<TARGET_FILE:stack_guard>")
    add_script_test(e2e.windows.version-resource e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} version-resource "$<TARGET_FILE:version_probe>" "${PROJECT_VERSION}")
    # Each way a Windows program can end abnormally, seen from a batch file.
    foreach(how IN ITEMS stack-overrun abort terminate pure-virtual-call access-violation illegal-instruction)
        add_script_test("e2e.windows.abnormal-end.${how}" e2e_windows.sh LABELS e2e windows
                        ARGS ${batch_args} abnormal-end "$<TARGET_FILE:abnormal_end>" "${how}")
    endforeach()
    # The DLLs Wine loads during CryptAcquireContextW, and ADVAPI32, which
    # the tool loads itself; rsaenh only where the provider is named by bare
    # file name, since a full path is never searched for.
    foreach(name IN LISTS planted_names)
        if(NOT name STREQUAL "rsaenh")
            add_script_test("e2e.windows.planted-dll.${name}" e2e_windows.sh LABELS e2e windows
                            ARGS ${batch_args} planted-dll "$<TARGET_FILE:rogue_${name}>" "$<TARGET_FILE:plant_control>")
        endif()
    endforeach()
    add_script_test(package.sign sign_check.sh LABELS windows
                    ARGS "${PROJECT_BINARY_DIR}" "${CMAKE_CPACK_COMMAND}" "${wine_run}" "${wine_prefix}")
    add_script_test(e2e.windows.planted-dll.rsaenh-by-bare-image-path e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} planted-dll "$<TARGET_FILE:rogue_rsaenh>" "$<TARGET_FILE:plant_control>"
                         bare-image-path)
    # One batch file at a time: with several cmd.exe running at once under
    # load, Wine's cmd now and then fails to start a program at all (it says
    # it cannot recognise it, status 9009), seen in the planting tests and in
    # the hundred-run loop alike.
    get_property(windows_tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS windows_tests)
        if(test MATCHES "^(e2e\\.windows\\.|package\\.sign$)")
            set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK wine-cmd)
        endif()
    endforeach()
endif()

add_script_test(pe.hardening-imports-resources pe_check.sh LABELS windows
                ARGS "${exe}" "${PROJECT_VERSION}" "${PROJECT_BINARY_DIR}/compile_commands.json" "${CMAKE_NM}"
                     "$<TARGET_OBJECTS:randexit>")
if(CMAKE_TOOLCHAIN_FILE)
    add_script_test(pe.reproducible reproducible_build.sh LABELS windows slow
                    ARGS "${CMAKE_COMMAND}" "${PROJECT_SOURCE_DIR}" "${CMAKE_TOOLCHAIN_FILE}")
endif()
add_script_test(package.manifests manifests_check.sh LABELS windows
                ARGS "${PROJECT_BINARY_DIR}" "${CMAKE_CPACK_COMMAND}" "${PROJECT_SOURCE_DIR}/packaging/schemas")
add_script_test(package.zip package_check.sh LABELS windows
                ARGS zip "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_CPACK_COMMAND}")
