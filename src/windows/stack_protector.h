#pragma once

#include <stdint.h>

// The stack protector's compiled-in guard: the value Windows' loader looks for
// to replace it with a random one, as it does for MSVC's security cookie.
constexpr uintptr_t kDefaultStackGuard = 0x2B992DDFA232ULL;

// The processor's instructions that give random bits, as a source of the guard.
enum class HardwareSource : uint8_t {
    kNone,    // neither gave a value: the processor has none, or they kept failing
    kRdseed,  // x86-64's RDSEED
    kRdrand,  // x86-64's RDRAND
};

// The instructions to try for the guard, in order, each kNone when there is
// nothing (more) to try.
struct HardwareSources {
    HardwareSource first;
    HardwareSource then;
};

// Returns which instructions the processor offers, RDSEED before RDRAND, from
// CPUID leaf 7's EBX (bit 18: RDSEED) and leaf 1's ECX (bit 30: RDRAND), each
// 0 where the processor has no such leaf. Executing one it does not offer
// faults, before the program's body runs.
HardwareSources ChooseHardwareSources(uint32_t leaf7_ebx, uint32_t leaf1_ecx);

// What the guard is made of, each from a source that loads no DLL.
struct StackGuardInputs {
    uint64_t present;   // the guard as it stands: the loader's seed, or the default
    uint64_t hardware;  // from RDSEED or RDRAND on x86-64; 0 where the processor has neither
    HardwareSource hardware_source;  // which instruction gave hardware; not mixed in
    uint64_t counter;   // the performance counter
    uint64_t time;      // the system time, as a FILETIME
    uint64_t ids;       // the process id above the thread id
    uint64_t address;   // an address on the stack, which ASLR moves
};

// Returns this moment's inputs, with present as the guard as it stands.
StackGuardInputs GatherStackGuardInputs(uintptr_t present);

// Returns a guard that folds every bit of every input into the whole word;
// never the default, never zero.
uintptr_t MixStackGuard(const StackGuardInputs &inputs);
