// The stack protector's guard and failure handler for MinGW builds, in place
// of libssp's. libssp opens a whole CryptoAPI session of its own at every
// start to seed its guard, and ends a detected overrun by writing to standard
// error and executing an illegal instruction.
//
// Here the guard is seeded without loading any DLL, since anything loaded
// before the program's body runs is searched for in the executable's folder
// first. Windows' loader seeds it, through the load configuration's
// SecurityCookie (load_config.S), before any code of ours runs; then what
// the processor and KERNEL32 offer is folded in, as MSVC's
// __security_init_cookie mixes them, whatever the loader did: Wine's loader,
// for one, seeds from the tick count and the process id alone, and two quick
// runs were seen to get the same guard. An overrun ends the process silently,
// with a negative status, as MSVC's /GS does.

#include "stack_protector.h"

#include <windows.h>

// Processor: x86-64's random instructions.
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "abnormal_end.h"

extern "C" {

// The two names below are the compiler's: every protected function reads the
// guard and calls the handler by them.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// Read by every protected function; replaced by random bits before the program's body runs.
uintptr_t __stack_chk_guard = kDefaultStackGuard;

// Ends the process at once, by a fast fail, since the stack can no longer be
// trusted: no DLL's detach code runs on it, as it would after ExitProcess.
[[noreturn]] void __stack_chk_fail()
{
    EndProcessAbnormally(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
}

// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

}  // extern "C"

namespace {

// A value from the processor's random instructions, and which one gave it.
struct HardwareDraw {
    uint64_t value;
    HardwareSource source;
};

}  // namespace

// Processor: the hardware's own random bits, where x86-64 has them.
#if defined(__x86_64__)

__attribute__((no_stack_protector)) HardwareSources ChooseHardwareSources(uint32_t leaf7_ebx, uint32_t leaf1_ecx)
{
    const bool rdseed = (leaf7_ebx & bit_RDSEED) != 0;
    const bool rdrand = (leaf1_ecx & bit_RDRND) != 0;
    if (rdseed) {
        return {HardwareSource::kRdseed, rdrand ? HardwareSource::kRdrand : HardwareSource::kNone};
    }
    return {rdrand ? HardwareSource::kRdrand : HardwareSource::kNone, HardwareSource::kNone};
}

namespace {

// Intel's guidance: a few retries make a transient underflow of the DRNG vanishingly unlikely.
constexpr int kHardwareRetries = 10;

// Returns 64 bits from the first of the processor's random instructions
// that gives them, and which one that was; 0 and kNone when none does.
__attribute__((target("rdrnd,rdseed"), no_stack_protector)) HardwareDraw HardwareRandom()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    uint32_t leaf7_ebx = 0;
    uint32_t leaf1_ecx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        leaf7_ebx = ebx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        leaf1_ecx = ecx;
    }
    const HardwareSources sources = ChooseHardwareSources(leaf7_ebx, leaf1_ecx);
    // RDSEED can only come first; RDRAND first or after it.
    unsigned long long value = 0;
    if (sources.first == HardwareSource::kRdseed) {
        for (int i = 0; i < kHardwareRetries; ++i) {
            if (_rdseed64_step(&value)) {
                return {value, HardwareSource::kRdseed};
            }
        }
    }
    if (sources.first == HardwareSource::kRdrand || sources.then == HardwareSource::kRdrand) {
        for (int i = 0; i < kHardwareRetries; ++i) {
            if (_rdrand64_step(&value)) {
                return {value, HardwareSource::kRdrand};
            }
        }
    }
    return {0, HardwareSource::kNone};
}

#elif defined(__aarch64__)

namespace {

// Returns 0 and kNone, as for an x86-64 without RDRAND or RDSEED: the guard
// is made of the other inputs alone.
__attribute__((no_stack_protector)) HardwareDraw HardwareRandom() { return {0, HardwareSource::kNone}; }

#else
#error "the stack guard: no hardware source for this processor"
#endif

// The finaliser of SplitMix64: spreads every input bit over the whole word.
uint64_t Spread(uint64_t x)
{
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Seeds the guard. It runs among the constructors, called by the start-up
// (process_start.cpp, or the C runtime's in the unit tests), so no protected
// frame that read the old guard is live yet; it is not protected itself for
// the same reason.
__attribute__((constructor, no_stack_protector)) void SeedStackGuard()
{
    __stack_chk_guard = MixStackGuard(GatherStackGuardInputs(__stack_chk_guard));
}

}  // namespace

__attribute__((no_stack_protector)) StackGuardInputs GatherStackGuardInputs(uintptr_t present)
{
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    FILETIME time = {};
    GetSystemTimeAsFileTime(&time);
    // This frame's address, kept as a number: where the stack lies moves with ASLR.
    const auto address = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const HardwareDraw hardware = HardwareRandom();
    return {
        present,
        hardware.value,
        hardware.source,
        static_cast<uint64_t>(counter.QuadPart),
        (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime,
        (static_cast<uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId(),
        address,
    };
}

__attribute__((no_stack_protector)) uintptr_t MixStackGuard(const StackGuardInputs &inputs)
{
    uint64_t mixed = Spread(inputs.present ^ inputs.hardware);
    mixed = Spread(mixed ^ inputs.counter);
    mixed = Spread(mixed ^ inputs.time);
    mixed = Spread(mixed ^ inputs.ids);
    mixed = Spread(mixed ^ inputs.address);
    // Neither value may stay: the default would be replaced again by nothing,
    // and zero is what an overrun of zeros would write.
    if (mixed == 0 || mixed == kDefaultStackGuard) {
        mixed = ~kDefaultStackGuard;
    }
    return static_cast<uintptr_t>(mixed);
}
