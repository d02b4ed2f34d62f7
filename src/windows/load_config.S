// The load configuration: the table Windows' loader reads before any code of
// the program runs. lld fills in what it computes (the Control Flow Guard
// tables and flags, and DependentLoadFlags from /dependentloadflag); the
// rest is here, since Debian's MinGW-w64 10 runtime ships no such table.
// Its layout is IMAGE_LOAD_CONFIG_DIRECTORY64 of the PE format, the same for
// x86-64 and ARM64, which those headers know only in its old, short form,
// hence assembly. The comments are the preprocessor's, since the two
// processors' assemblers take different comment characters.

    .section .rdata,"dr"
    .globl _load_config_used
    .p2align 3
_load_config_used:
    .long   _load_config_end - _load_config_used   // Size
    .long   0           // TimeDateStamp
    .short  0, 0        // MajorVersion, MinorVersion
    .long   0, 0, 0     // GlobalFlagsClear, GlobalFlagsSet, CriticalSectionDefaultTimeout
    .quad   0, 0        // DeCommitFreeBlockThreshold, DeCommitTotalFreeThreshold
    .quad   0, 0, 0, 0  // LockPrefixTable, MaximumAllocationSize, VirtualMemoryThreshold, ProcessAffinityMask
    .long   0           // ProcessHeapFlags
    .short  0           // CSDVersion
    .short  0           // DependentLoadFlags: written by the linker
    .quad   0           // EditList
    // The loader replaces the stack protector's guard with a random value
    // when it still holds the default (stack_protector.cpp), as for MSVC's cookie.
    .quad   __stack_chk_guard                       // SecurityCookie
    .quad   0, 0        // SEHandlerTable, SEHandlerCount: 32-bit x86 only
    .quad   __guard_check_icall_fptr                // GuardCFCheckFunctionPointer
    // Processor: only x86-64 calls through a dispatch pointer; elsewhere the
    // field is 0, as in MSVC's and MinGW-w64's own load configurations.
#if defined(__x86_64__)
    .quad   __guard_dispatch_icall_fptr             // GuardCFDispatchFunctionPointer
#else
    .quad   0                                       // GuardCFDispatchFunctionPointer
#endif
    .quad   __guard_fids_table                      // GuardCFFunctionTable
    .quad   __guard_fids_count                      // GuardCFFunctionCount
    .long   __guard_flags                           // GuardFlags
    .short  0, 0        // CodeIntegrity: Flags, Catalog
    .long   0, 0        // CodeIntegrity: CatalogOffset, Reserved
    .quad   __guard_iat_table                       // GuardAddressTakenIatEntryTable
    .quad   __guard_iat_count                       // GuardAddressTakenIatEntryCount
    .quad   __guard_longjmp_table                   // GuardLongJumpTargetTable
    .quad   __guard_longjmp_count                   // GuardLongJumpTargetCount
    // CHPEMetadataPointer: only for ARM64X and x86 code compiled for ARM64 (CHPE).
    .quad   0, 0        // DynamicValueRelocTable, CHPEMetadataPointer
    .quad   0, 0        // GuardRFFailureRoutine, GuardRFFailureRoutineFunctionPointer
    .long   0           // DynamicValueRelocTableOffset
    .short  0, 0        // DynamicValueRelocTableSection, Reserved2
    .quad   0           // GuardRFVerifyStackPointerFunctionPointer
    .long   0, 0        // HotPatchTableOffset, Reserved3
    .quad   0, 0        // EnclaveConfigurationPointer, VolatileMetadataPointer
    .quad   __guard_eh_cont_table                   // GuardEHContinuationTable
    .quad   __guard_eh_cont_count                   // GuardEHContinuationCount
    .quad   0, 0, 0     // GuardXFGCheckFunctionPointer, GuardXFGDispatchFunctionPointer, GuardXFGTableDispatchFunctionPointer
    .quad   0           // CastGuardOsDeterminedFailureMode
    .quad   0           // GuardMemcpyFunctionPointer
_load_config_end:

// The guard's pointers. Windows with Control Flow Guard replaces them with
// its own checks as it loads the program; elsewhere these plain ones stay.
//
// Processor: how each calls through the guard. On x86-64 every checked call
// goes through the dispatch pointer, with its target in %rax; on ARM64 the
// check pointer is called with the target in x15, and then the code calls the
// target itself, so ARM64 has no dispatch pointer at all.
    .section .00cfg,"dr"
    .globl __guard_check_icall_fptr
    .p2align 3
__guard_check_icall_fptr:
    .quad   guard_check_icall_nop
#if defined(__x86_64__)
    .globl __guard_dispatch_icall_fptr
__guard_dispatch_icall_fptr:
    .quad   guard_dispatch_icall_nop
#elif !defined(__aarch64__)
#error "the load configuration: no Control Flow Guard stubs for this processor"
#endif

    .text
guard_check_icall_nop:
    ret
#if defined(__x86_64__)
guard_dispatch_icall_nop:
    jmp     *%rax
#endif
