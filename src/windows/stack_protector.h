#pragma once

#include <stdint.h>

// The stack protector's compiled-in guard: the value Windows' loader looks for
// to replace it with a random one, as it does for MSVC's security cookie.
constexpr uintptr_t kDefaultStackGuard = 0x2B992DDFA232ULL;

// What the guard is made of, each from a source that loads no DLL.
struct StackGuardInputs {
    uint64_t present;   // the guard as it stands: the loader's seed, or the default
    uint64_t hardware;  // from RDSEED or RDRAND on x86-64; 0 where the processor has neither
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
