// The stack guard's mixing, a pure function of what was gathered: every bit
// of every input reaches the guard, its highest word too, which Wine's loader
// leaves clear. And the choice of the processor's random instruction, a pure
// function of the CPUID bits, over every combination of them: this machine
// has both instructions, so only the bits given here show the others.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "stack_protector.h"

namespace {

// Inputs as one run might gather them, none of them zero.
constexpr StackGuardInputs kInputs = {
    0x00001A2B3C4D5E6FULL,  // present: a loader's seed, its highest word clear
    0x8C3E9A71F00D4B25ULL,  // hardware
    HardwareSource::kRdseed,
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

// The CPUID bits as Intel's manual numbers them: leaf 7's EBX bit 18 is
// RDSEED, leaf 1's ECX bit 30 is RDRAND. Each case runs again with every
// other bit of both registers set, so that only these two can decide.
constexpr std::uint32_t kRdseedBit = std::uint32_t{1} << 18;
constexpr std::uint32_t kRdrandBit = std::uint32_t{1} << 30;

const char *Name(HardwareSource source)
{
    switch (source) {
    case HardwareSource::kNone:
        return "none";
    case HardwareSource::kRdseed:
        return "rdseed";
    case HardwareSource::kRdrand:
        return "rdrand";
    }
    return "not a source";
}

TEST(StackGuard, TriesOnlyTheInstructionsTheProcessorOffers)
{
    const struct {
        const char *processor;
        bool rdseed;
        bool rdrand;
        HardwareSource first;
        HardwareSource then;
    } cases[] = {
        // RDSEED first, RDRAND if RDSEED keeps failing.
        {"both", true, true, HardwareSource::kRdseed, HardwareSource::kRdrand},
        {"RDSEED alone", true, false, HardwareSource::kRdseed, HardwareSource::kNone},
        // Older Intel and AMD: RDSEED here would fault before the program's body.
        {"RDRAND alone", false, true, HardwareSource::kRdrand, HardwareSource::kNone},
        {"neither", false, false, HardwareSource::kNone, HardwareSource::kNone},
    };
    for (const auto &c : cases) {
        for (const bool others : {false, true}) {
            const std::uint32_t leaf7_ebx = (c.rdseed ? kRdseedBit : 0) | (others ? ~kRdseedBit : 0);
            const std::uint32_t leaf1_ecx = (c.rdrand ? kRdrandBit : 0) | (others ? ~kRdrandBit : 0);
            const HardwareSources got = ChooseHardwareSources(leaf7_ebx, leaf1_ecx);
            EXPECT_EQ(Name(got.first), std::string(Name(c.first))) << c.processor << (others ? ", other bits set" : "");
            EXPECT_EQ(Name(got.then), std::string(Name(c.then))) << c.processor << (others ? ", other bits set" : "");
        }
    }
}

}  // namespace
