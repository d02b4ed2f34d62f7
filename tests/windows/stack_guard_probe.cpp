// Prints the stack protector's guard as this run has it, what the mixing alone
// makes of the compiled-in default in this run, the processor's input to it
// (RDSEED or RDRAND), and that default, one per line in hex, for a test that
// compares two runs; which instruction gave the processor's input; and
// whether the start-up, the tool's own, ran the constructors, among which the
// guard is seeded.

#include <windows.h>

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>

#include "process_start.h"
#include "stack_protector.h"

// The compiler's name for the guard.
extern "C" uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Set by a constructor, since the compiler cannot compute it; a process id is never 0.
const DWORD kConstructedIn = GetCurrentProcessId();

// Returns the name the test reads for the instruction that gave the processor's input.
const char *SourceName(HardwareSource source)
{
    switch (source) {
    case HardwareSource::kRdseed:
        return "rdseed";
    case HardwareSource::kRdrand:
        return "rdrand";
    case HardwareSource::kNone:
        break;
    }
    return "none";
}

}  // namespace

int ProgramMain()
{
    printf("guard %016" PRIxPTR "\n", __stack_chk_guard);
    const StackGuardInputs inputs = GatherStackGuardInputs(kDefaultStackGuard);
    printf("mixed %016" PRIxPTR "\n", MixStackGuard(inputs));
    printf("hardware %016" PRIx64 "\n", inputs.hardware);
    printf("hardware-source %s\n", SourceName(inputs.hardware_source));
    printf("default %016" PRIxPTR "\n", kDefaultStackGuard);
    printf("constructors %s\n", kConstructedIn == GetCurrentProcessId() ? "ran" : "did not run");
    // No exit() runs to flush standard output.
    return fflush(nullptr) == 0 ? 0 : 1;
}
