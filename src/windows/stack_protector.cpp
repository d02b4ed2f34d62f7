// The stack protector's guard and failure handler for MinGW builds, in place
// of libssp's. libssp opens a whole CryptoAPI session of its own at every
// start to seed its guard, and ends a detected overrun by writing to standard
// error and executing an illegal instruction. Here the guard is seeded with
// RtlGenRandom, which needs no CryptoAPI provider, and an overrun ends the
// process silently the way MSVC's /GS does, with STATUS_STACK_BUFFER_OVERRUN:
// negative as an exit status, so never a draw.

#include <windows.h>
#include <ntsecapi.h>

#include <cstdint>

namespace {

constexpr DWORD kStatusStackBufferOverrun = 0xC0000409;

}  // namespace

extern "C" {

// Read by every protected function; replaced by random bits before main runs.
// This value stays only if RtlGenRandom fails, which leaves the protector weaker
// but working.
std::uintptr_t __stack_chk_guard = 0x2B992DDFA232ULL;  // NOLINT(bugprone-reserved-identifier)

// Ends the process at once without unwinding or running handlers, since the
// stack can no longer be trusted.
[[noreturn]] void __stack_chk_fail()  // NOLINT(bugprone-reserved-identifier)
{
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
        // __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE), which these headers lack.
        __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    }
    TerminateProcess(GetCurrentProcess(), kStatusStackBufferOverrun);
    __builtin_unreachable();
}

}  // extern "C"

namespace {

// Seeds the guard. It runs among the constructors, called by the C runtime's
// start-up, so no protected frame that read the old guard is live yet; it is
// not protected itself for the same reason.
__attribute__((constructor, no_stack_protector)) void SeedStackGuard()
{
    std::uintptr_t seed = 0;
    if (RtlGenRandom(&seed, sizeof seed) && seed != 0) {
        __stack_chk_guard = seed;
    }
}

}  // namespace
