// Prints the stack protector's guard as this run has it, what the mixing alone
// makes of the compiled-in default in this run, the processor's input to it
// (RDSEED or RDRAND), and that default, one per line in hex, for a test that
// compares two runs; and whether the start-up, the tool's own, ran the
// constructors, among which the guard is seeded.

#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "process_start.h"
#include "stack_protector.h"

// The compiler's name for the guard.
extern "C" std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Set by a constructor, since the compiler cannot compute it; a process id is never 0.
const DWORD kConstructedIn = GetCurrentProcessId();

}  // namespace

int ProgramMain()
{
    std::printf("guard %016" PRIxPTR "\n", __stack_chk_guard);
    const StackGuardInputs inputs = GatherStackGuardInputs(kDefaultStackGuard);
    std::printf("mixed %016" PRIxPTR "\n", MixStackGuard(inputs));
    std::printf("hardware %016" PRIx64 "\n", inputs.hardware);
    std::printf("default %016" PRIxPTR "\n", kDefaultStackGuard);
    std::printf("constructors %s\n", kConstructedIn == GetCurrentProcessId() ? "ran" : "did not run");
    // No exit() runs to flush standard output.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
