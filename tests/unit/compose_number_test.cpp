#include "compose_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The closed form of the composition: a byte from 100 up loses its third
// digit unless it is byte 3, and a three-digit byte 3 shifts the rest left.
std::uint32_t ClosedForm(unsigned b0, unsigned b1, unsigned b2, unsigned b3)
{
    const auto c = [](unsigned b) { return b < 100 ? b : b / 10; };
    if (b3 < 100) {
        return (c(b0) * 1000000U) + (c(b1) * 10000U) + (c(b2) * 100U) + b3;
    }
    return (c(b0) * 10000000U) + (c(b1) * 100000U) + (c(b2) * 1000U) + b3;
}

RandomBlock Block(unsigned b0, unsigned b1, unsigned b2, unsigned b3, unsigned char rest = 0)
{
    return RandomBlock{{static_cast<unsigned char>(b0), static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                        static_cast<unsigned char>(b3), rest, rest, rest, rest}};
}

struct NamedCase {
    const char *what;
    RandomBlock block;
    std::uint32_t number;
};

TEST(ComposeNumber, NamedCases)
{
    const NamedCase cases[] = {
        {"all zero", Block(0, 0, 0, 0), 0},
        {"nine-digit text with six leading zeros", Block(0, 0, 0, 255), 255},
        {"three-digit byte 3", Block(0, 0, 0, 100), 100},
        {"two-digit byte 2 gives the same 100", Block(0, 0, 1, 0), 100},
        {"third digit of byte 0 is overwritten", Block(123, 0, 0, 0), 12000000},
        {"so 12 gives the same", Block(12, 0, 0, 0), 12000000},
        {"all 255", Block(255, 255, 255, 255), 252525255},
        {"every byte under 100", Block(1, 2, 3, 4), 1020304},
        {"bytes 4 to 7 are ignored", Block(1, 2, 3, 4, 0xFF), 1020304},
        {"0,0,2,59 is STILL_ACTIVE", Block(0, 0, 2, 59), 259},
    };
    for (const NamedCase &c : cases) {
        EXPECT_EQ(ComposeNumber(c.block), c.number) << c.what;
    }
}

// Every value of bytes 0, 1 and 2, each against every value of byte 3.
TEST(ComposeNumber, EachPositionAgainstEveryByte3MatchesTheClosedForm)
{
    for (unsigned position = 0; position < 3; ++position) {
        for (unsigned value = 0; value < 256; ++value) {
            for (unsigned b3 = 0; b3 < 256; ++b3) {
                RandomBlock block = Block(0, 0, 0, b3);
                block.bytes[position] = static_cast<unsigned char>(value);
                const std::uint32_t want = ClosedForm(block.bytes[0], block.bytes[1], block.bytes[2], b3);
                ASSERT_EQ(ComposeNumber(block), want) << "position " << position << " value " << value << " byte 3 " << b3;
            }
        }
    }
}

TEST(ComposeNumber, RandomBlocksMatchTheClosedFormAndHaveAtMostNineDigits)
{
    // A fixed seed, so that a failure names a block that can be found again.
    std::mt19937_64 generator(20261218);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = generator();
        RandomBlock block;
        for (unsigned j = 0; j < kRandomBlockSize; ++j) {
            block.bytes[j] = static_cast<unsigned char>(bits >> (8 * j));
        }
        const std::uint32_t number = ComposeNumber(block);
        ASSERT_EQ(number, ClosedForm(block.bytes[0], block.bytes[1], block.bytes[2], block.bytes[3]));
        ASSERT_LE(number, 999999255U);
    }
}

}  // namespace
