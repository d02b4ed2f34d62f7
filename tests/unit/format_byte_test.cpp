// FormatByte, the platform's formatting of one byte for ComposeNumber: the
// text "%02d" gives, ended by a NUL, and nothing written past the NUL, down to
// the least room its contract allows. (ComposeNumber's own tests check the
// composed number over it, every pair of bytes 2 and 3 among them.)

#include "compose_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char kUntouched = static_cast<char>(0xAA);

// "%02d" by arithmetic: a leading zero below 10, else the plain digits.
std::string TwoOrThreeDigits(unsigned value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

TEST(FormatByte, EveryByteIsItsDigitsAndANulWithNothingAfter)
{
    for (unsigned value = 0; value < 256; ++value) {
        char text[16];
        std::memset(text, kUntouched, sizeof text);
        FormatByte(text, sizeof text, static_cast<unsigned char>(value));
        const std::string want = TwoOrThreeDigits(value);
        ASSERT_EQ(std::string(text, strnlen(text, sizeof text)), want) << "byte " << value;
        for (std::size_t i = want.size() + 1; i < sizeof text; ++i) {
            ASSERT_EQ(text[i], kUntouched) << "byte " << value << " wrote at " << i;
        }
    }
}

// msvcrt's _snprintf leaves out the NUL when the text fills the room exactly;
// four characters are room for three digits and the NUL.
TEST(FormatByte, ThreeDigitsInTheLeastRoomStillEndWithANul)
{
    for (const unsigned value : {100U, 255U}) {
        char text[8];
        std::memset(text, kUntouched, sizeof text);
        FormatByte(text, 4, static_cast<unsigned char>(value));
        EXPECT_EQ(std::string(text, 4), TwoOrThreeDigits(value) + '\0') << "byte " << value;
        for (std::size_t i = 4; i < sizeof text; ++i) {
            EXPECT_EQ(text[i], kUntouched) << "byte " << value << " wrote at " << i;
        }
    }
}

}  // namespace
