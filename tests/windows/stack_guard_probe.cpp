// Prints the stack protector's guard as this run has it, what the mixing alone
// makes of the compiled-in default in this run, and that default, one per
// line in hex, for a test that compares two runs.

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "stack_protector.h"

// The compiler's name for the guard.
extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

int main()
{
    std::printf("guard %016" PRIxPTR "\n", __stack_chk_guard);
    std::printf("mixed %016" PRIxPTR "\n", MixStackGuard(kDefaultStackGuard));
    std::printf("default %016" PRIxPTR "\n", kDefaultStackGuard);
    return 0;
}
