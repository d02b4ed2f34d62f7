# The Windows executable's tests: under Wine from batch files, and read back
# out of the file. Included from tests/.

set(exe "$<TARGET_FILE:randexit>")

# The file checks, for either processor.
add_script_test(pe.hardening-imports-resources windows/pe_check.sh LABELS windows
                ARGS "${exe}" "${PROJECT_VERSION}" "${CMAKE_SYSTEM_PROCESSOR}" "${PROJECT_BINARY_DIR}/randexit.map"
                     "${PROJECT_BINARY_DIR}/randexit.msvc.map" "${PROJECT_BINARY_DIR}/randexit.link.log"
                     "${PROJECT_BINARY_DIR}/compile_commands.json" "${CMAKE_NM}" "${CMAKE_OBJDUMP}"
                     "$<TARGET_OBJECTS:randexit>" "$<TARGET_OBJECTS:randexit_code>")

# The zip, for either processor's tree.
add_script_test(package.zip release/package_check.sh LABELS packaging windows
                ARGS zip "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}" "${CMAKE_COMMAND}")

# Processor: what each has of MinGW-w64 and of Wine here. Debian builds the
# MinGW-w64 runtime, libstdc++ and GoogleTest for x86-64 alone, so the unit
# suite, and whatever else needs them, is x86-64's; the tool under Wine from
# batch files is both processors'.
set(wine_shared_prefix "")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    # The unit suite, with the CryptoAPI session over Wine's real CryptoAPI, its
    # binding over a scripted loader, the values it passes held to Windows' own
    # headers, the stack guard's mixing, and msvcrt's formatting of each byte.
    target_sources(randexit_unit_tests PRIVATE unit/crypto_api_constants_test.cpp unit/platform_crypto_api_test.cpp
                                              unit/platform_random_test.cpp unit/stack_guard_test.cpp
                                              unit/format_byte_test.cpp)
    # libstdc++'s exception support, which GoogleTest uses, needs winpthread.
    target_link_libraries(randexit_unit_tests PRIVATE pthread randexit_windows_runtime randexit_hardening)
    # Debian's amd64 Wine, in a prefix of the build tree's own (the toolchain file).
    set(wine_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
else()
    set_target_properties(randexit_unit_tests PROPERTIES EXCLUDE_FROM_ALL ON)
    # Debian's arm64 Wine in qemu-user: unpacked, with a prefix made by it,
    # once per machine outside every build tree, so that a tree made afresh
    # (`make check-release` makes several) fetches and unpacks nothing. The
    # setup runs here, at configure time, rather than as a test: the tests'
    # command lines name the prefix, which depends on the Debian packages'
    # versions, and a machine that cannot run it is told so while the file
    # checks still build. Once made, it takes a few seconds of apt's
    # resolution. Each suite runs in a copy of that prefix of its tree's own
    # (wine_server.sh), with a wineserver of its own: one shared server would
    # let one tree's suite end another's, or its registry changes leak into it.
    execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/tests/windows/wine-arm64-setup.sh"
                    OUTPUT_VARIABLE wine_shared_prefix ERROR_VARIABLE setup_log RESULT_VARIABLE setup_status
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(setup_status EQUAL 0)
        set(wine_emulator "${PROJECT_SOURCE_DIR}/tests/windows/wine-arm64-run.sh;${PROJECT_BINARY_DIR}/wine-arm64/prefix")
    else()
        message(WARNING "The ARM64 tool is not run under Wine: tests/windows/wine-arm64-setup.sh failed:\n${setup_log}")
        set(wine_emulator "")
    endif()
endif()

if(wine_emulator)
    list(GET wine_emulator 0 wine_run)
    list(GET wine_emulator 1 wine_prefix)
    # One Wine prefix and one wineserver for the whole suite, made ready once
    # before the first test that runs a Windows program and stopped after the
    # last. The server and Wine's own system processes are started here, with
    # no test's output pipe, so that none of them keeps a test waiting.
    add_test(NAME windows.wine-start COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.sh" start
                                             "${wine_run}" "${wine_prefix}" ${wine_shared_prefix})
    add_test(NAME windows.wine-stop COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.sh" stop
                                            "${wine_run}" "${wine_prefix}")
    set_tests_properties(windows.wine-start PROPERTIES FIXTURES_SETUP wine LABELS windows TIMEOUT 600)
    set_tests_properties(windows.wine-stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        # The first listing of the unit tests may also make the Wine prefix, which
        # takes a while on a small machine. The properties are passed on as one
        # flat list, so each value must be a single word.
        gtest_discover_tests(randexit_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600
                             PROPERTIES FIXTURES_REQUIRED wine LABELS unit)
    endif()

    # Import libraries of the system DLLs for the test programs built as the
    # tool is, from the tests' own lists of what they import (windows/imports).
    foreach(dll IN ITEMS kernel32 msvcrt advapi32 version)
        set(imports_${dll} "${CMAKE_CURRENT_BINARY_DIR}/imports/${dll}.lib")
        randexit_import_library("${CMAKE_CURRENT_SOURCE_DIR}/windows/imports/${dll}.def" "${imports_${dll}}")
    endforeach()
    # Adds a test program built as the tool is, for either processor: our
    # entry point (ProgramMain, or wmain through windows/wmain_start.cpp),
    # constructor runner and runtime objects, C or C++ without the C++
    # runtime, and the system DLLs through the import libraries above alone.
    # HARDENED builds it as the tool is hardened, for a program that stands for
    # the tool; the others are plain programs.
    #   add_windows_test_program(NAME [HARDENED] SOURCES... IMPORTS dll...)
    function(add_windows_test_program name)
        cmake_parse_arguments(PARSE_ARGV 1 program "HARDENED" "" "SOURCES;IMPORTS")
        add_executable(${name} ${program_SOURCES})
        set(libraries "")
        foreach(dll IN LISTS program_IMPORTS)
            list(APPEND libraries "${imports_${dll}}")
        endforeach()
        target_link_libraries(${name} PRIVATE randexit_windows_runtime randexit_windows_start
                                              randexit_windows_constructors randexit_tool_flags randexit_warnings
                                              ${libraries})
        if(program_HARDENED)
            target_link_libraries(${name} PRIVATE randexit_hardening)
        endif()
        target_link_options(${name} PRIVATE -nostdlib)
        # msvcrt's printf, not MinGW-w64's, which lives in its runtime and
        # which clang's C++ mode (_GNU_SOURCE) picks. stdio.h is read first,
        # while the switch is off: on x86-64 windows.h brings in libstdc++'s
        # stdlib.h (through immintrin.h), which turns it on for what follows.
        target_compile_definitions(${name} PRIVATE __USE_MINGW_ANSI_STDIO=0)
        target_compile_options(${name} PRIVATE -include stdio.h)
    endfunction()

    # Helpers, hardened as the tool is, so that what they show holds for it:
    # a program that ends abnormally in the way it is asked to, and one that
    # reports its stack guard; both start as the tool does, and the second runs
    # its constructors as the tool does too.
    # Processor: std::terminate and a pure virtual call end through the C++
    # runtime, which the tool does not contain; only x86-64 has one to link.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        add_executable(abnormal_end windows/abnormal_end_probe.cpp windows/abnormal_end_cxx_runtime.cpp)
        # std::terminate pulls in libstdc++'s exception support, which needs
        # winpthread; libstdc++ has a constructor of its own, not a valid target
        # of the guard, so MinGW-w64's runner runs it (src/windows/constructors.cpp).
        target_link_libraries(abnormal_end PRIVATE randexit_windows_runtime randexit_windows_start randexit_hardening
                                                   randexit_warnings pthread)
    else()
        add_windows_test_program(abnormal_end HARDENED
                                 SOURCES windows/abnormal_end_probe.cpp windows/abnormal_end_without_cxx_runtime.cpp
                                 IMPORTS kernel32 msvcrt)
    endif()
    # The DLL that abnormal_end loads from its own folder, which leaves a marker
    # when an end runs DLL detach code; it imports KERNEL32 alone.
    add_library(detach_marker SHARED windows/detach_marker_dll.c)
    set_target_properties(detach_marker PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    target_link_options(detach_marker PRIVATE -nostdlib -Wl,--entry=DllMain)
    target_link_libraries(detach_marker PRIVATE "${imports_kernel32}")
    add_dependencies(abnormal_end detach_marker)
    # Runs a program as its debugger and reports how it ended: a fast fail
    # and TerminateProcess end with the same status, but only the first is
    # an exception, with the fast-fail code.
    # Processor: ARM64 Wine in qemu-user cannot start a process for a
    # debugger here, so only x86-64 has the watcher.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        add_windows_test_program(fast_fail_watch SOURCES windows/fast_fail_watch.cpp windows/wmain_start.cpp
                                 IMPORTS kernel32 msvcrt)
        set(fast_fail_watcher "$<TARGET_FILE:fast_fail_watch>")
    else()
        set(fast_fail_watcher none)
    endif()
    add_windows_test_program(stack_guard HARDENED SOURCES windows/stack_guard_probe.cpp IMPORTS kernel32 msvcrt)
    # Reads randexit.exe's version resource the way Explorer and PowerShell do.
    add_windows_test_program(version_probe HARDENED SOURCES windows/version_probe.cpp windows/wmain_start.cpp
                             IMPORTS kernel32 msvcrt version)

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
        target_link_libraries(rogue_${name} PRIVATE "${imports_kernel32}")
        target_compile_definitions(rogue_${name} PRIVATE "ROGUE_MARKER=L\"${name}.dll.ran\"")
    endforeach()
    add_windows_test_program(plant_control SOURCES windows/plant_control.cpp windows/wmain_start.cpp
                             IMPORTS kernel32 msvcrt advapi32)

    # Holds a file open with share mode 0, as another program may hold randexit.exe.
    add_windows_test_program(hold_locked SOURCES windows/hold_locked.c windows/wmain_start.cpp IMPORTS kernel32 msvcrt)
    # Ends with chosen numbers, one a run, in place of randexit.exe: what pick.bat draws.
    add_windows_test_program(numbers_stand_in SOURCES windows/numbers_stand_in.c windows/wmain_start.cpp
                             IMPORTS kernel32 msvcrt)

    set(batch_args "${exe}" "${wine_run}" "${wine_prefix}")
    foreach(case IN ITEMS ignores-arguments provider-disabled readme-examples readme-cmd-snippet manual-cmd-snippet)
        add_script_test("e2e.windows.${case}" windows/e2e_windows.sh LABELS e2e windows ARGS ${batch_args} "${case}")
    endforeach()
    # Processor: ARM64 Wine runs in qemu-user, some times slower, so it draws
    # fewer numbers in a row; e2e_windows.sh states the odds of each count.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        set(draws 100)
    else()
        set(draws 20)
    endif()
    add_script_test(e2e.windows.errorlevel-carries-numbers windows/e2e_windows.sh LABELS e2e windows slow
                    ARGS ${batch_args} errorlevel-carries-numbers ${draws})
    # Every example batch file with variables named ERRORLEVEL planted, in the
    # environment (one, and two that differ in case) and by a calling script.
    foreach(example IN ITEMS take-number loop pick)
        set(example_args "${example}.bat")
        if(example STREQUAL "pick")
            list(APPEND example_args 6)
        endif()
        add_script_test("e2e.windows.examples-planted-errorlevel.${example}" windows/e2e_windows.sh LABELS e2e windows
                        ARGS ${batch_args} examples-planted-errorlevel ${example_args})
    endforeach()
    # Every example batch file and the README's snippet, run from a folder
    # that holds a planted randexit.exe: Wine's hostname.exe, renamed.
    # Processor: arm64 Wine's hostname.exe is a placeholder without code, which
    # runs only as the builtin of its own name, so there the plant is the
    # stack-guard probe, which prints its lines.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        set(planted_exe "${wine_prefix}/drive_c/windows/system32/hostname.exe")
    else()
        set(planted_exe "$<TARGET_FILE:stack_guard>")
    endif()
    add_script_test(e2e.windows.examples-planted-exe windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} examples-planted-exe "${planted_exe}")
    # The README's and the manual page's bias figures for a number modulo N,
    # against the script that computes them.
    add_script_test(docs.modulo-bias-figures windows/modulo_bias_check.sh LABELS docs windows
                    ARGS "${PROJECT_SOURCE_DIR}")
    # pick.bat over a stand-in exe: exactly uniform, and the right draws
    # drawn again. Processor: under ARM64 Wine a run of the stand-in takes
    # some 0.4 s, and one N's full list is 512 runs, so it checks one N, with
    # time for it.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        set(pick_ns 10 7 156)
        set(pick_timeout 600)
    else()
        set(pick_ns 10)
        set(pick_timeout 900)
    endif()
    add_script_test(e2e.windows.pick-uniform windows/e2e_windows.sh LABELS e2e windows slow
                    ARGS ${batch_args} pick-uniform "$<TARGET_FILE:numbers_stand_in>" ${pick_ns})
    set_tests_properties(e2e.windows.pick-uniform PROPERTIES TIMEOUT ${pick_timeout})
    # Every example batch file with the exe missing, truncated and locked.
    add_script_test(e2e.windows.examples-start-failures windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} examples-start-failures "$<TARGET_FILE:hold_locked>")
    add_script_test(e2e.windows.stack-guard-differs-per-run windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} stack-guard-differs-per-run "$<TARGET_FILE:stack_guard>"
                         "${CMAKE_SYSTEM_PROCESSOR}")
    add_script_test(e2e.windows.version-resource windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} version-resource "$<TARGET_FILE:version_probe>" "${PROJECT_VERSION}")
    # Each way a Windows program can end abnormally, seen from a batch file,
    # and the normal end by ExitProcess, the control for the detach marker;
    # the ends through the C++ runtime where the probe links one (above).
    set(abnormal_ends stack-overrun abort amsg-exit terminate-without-fast-fail access-violation illegal-instruction
                      integer-overflow datatype-misalignment array-bounds-exceeded float-stack-check invalid-handle
                      normal-end)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        list(APPEND abnormal_ends terminate pure-virtual-call)
    endif()
    foreach(how IN LISTS abnormal_ends)
        add_script_test("e2e.windows.abnormal-end.${how}" windows/e2e_windows.sh LABELS e2e windows
                        ARGS ${batch_args} abnormal-end "$<TARGET_FILE:abnormal_end>" "${how}"
                             "$<TARGET_FILE:detach_marker>" "${CMAKE_SYSTEM_PROCESSOR}" "${fast_fail_watcher}")
    endforeach()
    # The DLLs Wine loads during CryptAcquireContextW, and ADVAPI32, which
    # the tool loads itself; rsaenh only where the provider is named by bare
    # file name, since a full path is never searched for. Processor: arm64
    # Wine loads no zlib1 there (it links the system's zlib), so that plant's
    # control, rightly, finds nothing to prove.
    set(planted_rows ${planted_names})
    list(REMOVE_ITEM planted_rows rsaenh)
    if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        list(REMOVE_ITEM planted_rows zlib1)
    endif()
    foreach(name IN LISTS planted_rows)
        add_script_test("e2e.windows.planted-dll.${name}" windows/e2e_windows.sh LABELS e2e windows
                        ARGS ${batch_args} planted-dll "$<TARGET_FILE:rogue_${name}>" "$<TARGET_FILE:plant_control>")
    endforeach()
    add_script_test(e2e.windows.planted-dll.rsaenh-by-bare-image-path windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} planted-dll "$<TARGET_FILE:rogue_rsaenh>" "$<TARGET_FILE:plant_control>"
                         bare-image-path)
    # ADVAPI32, the DLL the tool loads by name, claimed by an external manifest.
    add_script_test(e2e.windows.external-manifest windows/e2e_windows.sh LABELS e2e windows
                    ARGS ${batch_args} external-manifest "$<TARGET_FILE:rogue_advapi32>")
    # make sign's Authenticode step over this tree's exe, as make sign signs
    # both processors' exes.
    add_script_test(package.sign release/sign_check.sh LABELS packaging windows
                    ARGS "${PROJECT_BINARY_DIR}" "${CMAKE_COMMAND}" "${wine_run}" "${wine_prefix}")
    get_property(windows_tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS windows_tests)
        if(test MATCHES "^(e2e\\.windows\\.|package\\.sign$)")
            set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED wine)
        endif()
    endforeach()
    # Processor: the arm64 Wine's wineserver, which runs under qemu too, is
    # the one beside its sysroot; the host's is the amd64 one.
    if(wine_shared_prefix)
        get_filename_component(wine_dir "${wine_shared_prefix}" DIRECTORY)
        foreach(test IN LISTS windows_tests)
            if(test MATCHES "^(e2e\\.windows\\.|windows\\.wine-)")
                set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:${wine_dir}/bin")
            endif()
        endforeach()
    endif()
endif()
