// Prints the stack protector's guard as this run has it, a value the fallback
// mixing gives in this run, and the compiled-in default, one per line in hex,
// for a test that compares two runs.

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "stack_protector.h"

// The compiler's name for the guard.
extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

int main()
{
    std::printf("guard %016" PRIxPTR "\n", __stack_chk_guard);
    std::printf("mixed %016" PRIxPTR "\n", MixStackGuard());
    std::printf("default %016" PRIxPTR "\n", kDefaultStackGuard);
    return 0;
}
