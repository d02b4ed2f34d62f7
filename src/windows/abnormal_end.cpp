// Every abnormal end of a Windows program of ours has a negative status.
// Exceptions that nothing handles already end with their NTSTATUS, which is
// negative. abort() is the one that does not: msvcrt's ends with status 3, a
// valid number, and std::terminate and a pure virtual call end through it.
// So a SIGABRT handler, installed before main, ends the process the way the
// stack protector does.

#include "abnormal_end.h"

#include <windows.h>

#include <csignal>

namespace {

constexpr DWORD kStatusStackBufferOverrun = 0xC0000409;

void OnAbort(int /*signal*/) { EndProcessAbnormally(FAST_FAIL_FATAL_APP_EXIT); }

// Runs among the constructors, before main and before anything could abort.
// signal() fails only for a signal number msvcrt does not know, which SIGABRT is not.
__attribute__((constructor)) void EndAbortsAbnormally() { (void)std::signal(SIGABRT, OnAbort); }

}  // namespace

void EndProcessAbnormally(unsigned fast_fail_code)
{
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
        // __fastfail(code), which these headers lack: Windows 8 and later end
        // the process here with STATUS_STACK_BUFFER_OVERRUN.
        __asm__ volatile("int $0x29" : : "c"(fast_fail_code) : "memory");
    }
    TerminateProcess(GetCurrentProcess(), kStatusStackBufferOverrun);
    __builtin_unreachable();
}
