// msvcrt's abort() ends with status 3 and its _amsg_exit() with 255, both
// valid numbers, and std::terminate, a pure virtual call and MinGW-w64's
// console start-up's own failures (a bad pseudo-relocation, a start-up
// entered twice; the tool no longer starts there, the unit tests still do)
// end through one of them. So every Windows program of ours has both of its
// own, which end it abnormally, with a negative status: a definition in the
// program takes the place of msvcrt's for every caller linked into it, since
// the runtime's libraries call both by their plain names, not through the
// import table.

#include "abnormal_end.h"

#include <windows.h>

namespace {

constexpr DWORD kStatusStackBufferOverrun = 0xC0000409;

}  // namespace

// The C runtime's names, which the libraries linked in call.
extern "C" {

// Ends the process abnormally, in place of msvcrt's abort(); <stdlib.h>
// already declares it as never returning.
void abort() { EndProcessAbnormally(FAST_FAIL_FATAL_APP_EXIT); }

// Ends the process abnormally, in place of msvcrt's runtime-error exit.
[[noreturn]] void _amsg_exit(int /*runtime_error*/) { EndProcessAbnormally(FAST_FAIL_FATAL_APP_EXIT); }

}  // extern "C"

void EndProcessAbnormally(unsigned fast_fail_code)
{
    // __fastfail(code), which these headers lack: Windows 8 and later end
    // the process here with STATUS_STACK_BUFFER_OVERRUN.
    // Processor: each has its own fast-fail instruction and register for the
    // code. Only x86-64 asks first, for Windows 7: every Windows for ARM64
    // (10 and later) has the fast fail, and Wine for ARM64, which ends the
    // process at brk #0xF003 as Windows does, says it has none.
#if defined(__x86_64__)
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
        __asm__ volatile("int $0x29" : : "c"(fast_fail_code) : "memory");
    }
#elif defined(__aarch64__)
    register unsigned long code __asm__("x0") = fast_fail_code;
    __asm__ volatile("brk #0xF003" : : "r"(code) : "memory");
#else
#error "fast fail: no instruction for this processor"
#endif
    TerminateAbnormally();
}

void TerminateAbnormally()
{
    TerminateProcess(GetCurrentProcess(), kStatusStackBufferOverrun);
    __builtin_unreachable();
}
