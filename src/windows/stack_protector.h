#pragma once

#include <cstdint>

// The stack protector's compiled-in guard: the value Windows' loader looks for
// to replace it with a random one, as it does for MSVC's security cookie.
constexpr std::uintptr_t kDefaultStackGuard = 0x2B992DDFA232ULL;

// Returns a guard value that folds the present one together with sources that
// load no DLL: RDSEED or RDRAND where the processor has them, the performance
// counter, the time, the process and thread ids and an address that ASLR
// moves. Never the default, never zero.
std::uintptr_t MixStackGuard(std::uintptr_t present);
