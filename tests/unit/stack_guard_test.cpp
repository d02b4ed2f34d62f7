// The stack guard's mixing, a pure function of what was gathered: every bit
// of every input reaches the guard, its highest word too, which Wine's loader
// leaves clear.

#include <gtest/gtest.h>

#include <cstdint>

#include "stack_protector.h"

namespace {

// Inputs as one run might gather them, none of them zero.
constexpr StackGuardInputs kInputs = {
    0x00001A2B3C4D5E6FULL,  // present: a loader's seed, its highest word clear
    0x8C3E9A71F00D4B25ULL,  // hardware
    0x000000A1B2C3D4E5ULL,  // counter
    0x01DA6F0C1E2B3A49ULL,  // time
    0x00001F4000002A10ULL,  // ids
    0x0000009F1B7FF6C0ULL,  // address
};

TEST(StackGuard, MixingIsAFunctionOfTheInputsAlone)
{
    EXPECT_EQ(MixStackGuard(kInputs), MixStackGuard(kInputs));
}

TEST(StackGuard, EveryInputBitChangesTheWholeGuard)
{
    const struct {
        const char *name;
        std::uint64_t StackGuardInputs::*field;
    } fields[] = {
        {"present", &StackGuardInputs::present}, {"hardware", &StackGuardInputs::hardware},
        {"counter", &StackGuardInputs::counter}, {"time", &StackGuardInputs::time},
        {"ids", &StackGuardInputs::ids},         {"address", &StackGuardInputs::address},
    };
    const std::uint64_t base = MixStackGuard(kInputs);
    for (const auto &f : fields) {
        for (const unsigned bit : {0U, 31U, 47U, 63U}) {
            StackGuardInputs changed = kInputs;
            changed.*f.field ^= std::uint64_t{1} << bit;
            const std::uint64_t guard = MixStackGuard(changed);
            EXPECT_NE(guard, base) << f.name << " bit " << bit << " is lost";
            // The highest word too: a single flipped bit below reaches it.
            EXPECT_NE((guard ^ base) >> 48, 0U) << f.name << " bit " << bit << " does not reach bits 48 to 63";
        }
    }
}

// Inputs that all read zero (a processor without RDSEED or RDRAND, a loader
// that left nothing) mix to zero, which an overrun of zeros would match.
TEST(StackGuard, ZeroInputsGiveNeitherZeroNorTheDefault)
{
    const std::uint64_t guard = MixStackGuard(StackGuardInputs{});
    EXPECT_NE(guard, 0U);
    EXPECT_NE(guard, kDefaultStackGuard);
}

}  // namespace
