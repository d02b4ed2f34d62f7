/*
 * Runs DrawNumber against a fake CryptoAPI, where success must return 1 and the number composed
 * from the fake's bytes, and a failure at a chosen step must return 0 and leave the number alone.
 */
#include "draw_number.h"

#include <gtest/gtest.h>

#include "compose_number.h"
#include "fake_crypto_api.h"

namespace {

TEST(DrawNumber, ComposesTheNumberFromTheDrawnBytes)
{
    FakeCryptoApi fake;
    std::uint32_t number = 0;
    ASSERT_EQ(DrawNumber(kFakeCryptoApi, number), 1);
    EXPECT_EQ(number, ComposeNumber(kFakeRandomBytes));
}

// Including a failure after the bytes were drawn: they are never used.
TEST(DrawNumber, FailedDrawComposesNothing)
{
    for (const FakeStep step : {FakeStep::kGenRandom, FakeStep::kDestroyKey, FakeStep::kReleaseContext}) {
        FakeCryptoApi fake;
        fake.Fail(step);
        // Preset so that a write on failure would show.
        std::uint32_t number = 12345;
        EXPECT_EQ(DrawNumber(kFakeCryptoApi, number), 0) << static_cast<int>(step);
        EXPECT_EQ(number, 12345U) << static_cast<int>(step);
    }
}

}  // namespace
