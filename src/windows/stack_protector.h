#pragma once

#include <cstdint>

// The stack protector's compiled-in guard: the value Windows' loader looks for
// to replace it with a random one, as it does for MSVC's security cookie.
constexpr std::uintptr_t kDefaultStackGuard = 0x2B992DDFA232ULL;

// What the guard is made of, each from a source that loads no DLL.
struct StackGuardInputs {
    std::uint64_t present;   // the guard as it stands: the loader's seed, or the default
    std::uint64_t hardware;  // from RDSEED or RDRAND; 0 where the processor has neither
    std::uint64_t counter;   // the performance counter
    std::uint64_t time;      // the system time, as a FILETIME
    std::uint64_t ids;       // the process id above the thread id
    std::uint64_t address;   // an address on the stack, which ASLR moves
};

// Returns this moment's inputs, with present as the guard as it stands.
StackGuardInputs GatherStackGuardInputs(std::uintptr_t present);

// Returns a guard that folds every bit of every input into the whole word;
// never the default, never zero.
std::uintptr_t MixStackGuard(const StackGuardInputs &inputs);
