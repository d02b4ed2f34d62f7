# The Windows programs' hardening, for the clang and lld cross build: every
# program, the tests too, is built and linked as the tool is, so what the tests
# see is what a user runs. Included from RandexitBuildFlags.

# Every program carries libgcc and libstdc++ inside it, so it needs nothing but
# the DLLs Windows ships.
add_link_options(-static)

# Control Flow Guard: indirect calls, the CryptoAPI table's among them, are
# checked against the targets the linker lists in the load configuration.
target_compile_options(randexit_hardening INTERFACE -mguard=cf)
target_link_options(randexit_hardening INTERFACE
    -mguard=cf
    LINKER:--dynamicbase            # ASLR
    LINKER:--high-entropy-va
    LINKER:--nxcompat               # DEP
    LINKER:--tsaware
    LINKER:--Xlink=-cetcompat       # CET shadow stacks
    # Windows 10 1607 and later search System32 alone even for the static imports.
    LINKER:--Xlink=-dependentloadflag:0x800
    # Windows 7 is the oldest that runs the tool safely, with KB2533623, which
    # brings SetDefaultDllDirectories; without it the import is missing and the
    # loader refuses to start the program.
    LINKER:--major-os-version=6 LINKER:--minor-os-version=1
    LINKER:--major-subsystem-version=6 LINKER:--minor-subsystem-version=1
    LINKER:--no-insert-timestamp    # two builds of the same source give the same bytes
    LINKER:--build-id=none)

# Our guard and failure handler (in place of libssp's), the load configuration,
# and the SIGABRT handler, in every Windows program, the tests too.
add_library(randexit_windows_runtime OBJECT
    "${PROJECT_SOURCE_DIR}/src/windows/abnormal_end.cpp"
    "${PROJECT_SOURCE_DIR}/src/windows/load_config.S"
    "${PROJECT_SOURCE_DIR}/src/windows/stack_protector.cpp")
# randexit_hardening itself would bring these objects into themselves, so its
# compile flags are given here.
target_compile_options(randexit_windows_runtime PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong -mguard=cf>)
target_link_libraries(randexit_windows_runtime PRIVATE randexit_warnings randexit_tool_flags)
target_sources(randexit_hardening INTERFACE $<TARGET_OBJECTS:randexit_windows_runtime>)
target_include_directories(randexit_hardening INTERFACE "${PROJECT_SOURCE_DIR}/src/windows")
