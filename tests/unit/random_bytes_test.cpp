#include "random_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto_api_values.h"
#include "fake_crypto_api.h"

namespace {

using namespace crypto_api_values;

// The calls of the session, with the values it must pass, as the fake records them.
const std::string kAcquire = "CryptAcquireContextW(out, null, null, " + std::to_string(kProvRsaFull) + ", " +
                             RecordedHex(kCryptVerifyContext) + ")";
const std::string kAcquireRetry = "CryptAcquireContextW(out, null, null, " + std::to_string(kProvRsaFull) + ", " +
                                  RecordedHex(kCryptVerifyContext | kCryptNewKeyset) + ")";
std::string GenKey(const std::string &context)
{
    return "CryptGenKey(" + context + ", " + RecordedHex(kCalgRc4) + ", 0x0, out)";
}
const std::string kSetMode =
    "CryptSetKeyParam(key, " + std::to_string(kKpMode) + ", mode=" + std::to_string(kCryptModeEcb) + ", 0x0)";
const std::string kSetIv = "CryptSetKeyParam(key, " + std::to_string(kKpIv) + ", block=1021324354657687, 0x0)";

constexpr DWORD kBadKeyset = kNteBadKeyset;
constexpr DWORD kOtherError = kNteExists;

RandomBlock PreFilled()
{
    RandomBlock block;
    std::memset(block.bytes, 0xAA, sizeof block.bytes);
    return block;
}

struct Outcome {
    std::vector<std::string> calls;
    int result;
    bool block_drawn;  // CryptGenRandom was reached and succeeded.
};

// What the random byte source must do when the given steps fail: the calls in
// order with their arguments, then the clean-up of every handle obtained (key
// first, context last), and success only when nothing failed.
Outcome Model(const FakeCryptoApi &fake)
{
    Outcome out{{kAcquire}, 0, false};
    std::string context = "context";
    if (fake.Fails(FakeStep::kAcquire)) {
        out.calls.push_back("GetLastError()");
        if (fake.acquire_error != kBadKeyset) {
            return out;
        }
        out.calls.push_back(kAcquireRetry);
        if (fake.Fails(FakeStep::kAcquireRetry)) {
            return out;
        }
        context = "retry-context";
    }

    bool ok = false;
    const bool have_key = !fake.Fails(FakeStep::kGenKey);
    out.calls.push_back(GenKey(context));
    if (have_key) {
        out.calls.push_back(kSetMode);
        if (!fake.Fails(FakeStep::kSetMode)) {
            out.calls.push_back("CryptGenRandom(" + context + ", 8, block)");
            if (!fake.Fails(FakeStep::kGenRandom)) {
                out.block_drawn = true;
                out.calls.push_back(kSetIv);
                ok = !fake.Fails(FakeStep::kSetIv);
            }
        }
        out.calls.push_back("CryptDestroyKey(key)");
        ok = ok && !fake.Fails(FakeStep::kDestroyKey);
    }
    out.calls.push_back("CryptReleaseContext(" + context + ", 0x0)");
    ok = ok && !fake.Fails(FakeStep::kReleaseContext);
    out.result = ok ? 1 : 0;
    return out;
}

std::string Describe(const FakeCryptoApi &fake)
{
    static const char *const names[] = {"acquire",     "acquire-retry", "gen-key",    "set-mode",
                                        "gen-random",  "set-iv",        "destroy-key", "release-context"};
    std::string text = "failing:";
    for (unsigned step = 0; step < static_cast<unsigned>(FakeStep::kCount); ++step) {
        if (fake.Fails(static_cast<FakeStep>(step))) {
            text += std::string(" ") + names[step];
        }
    }
    return text + (fake.acquire_error == kBadKeyset ? " (acquire error NTE_BAD_KEYSET)" : " (acquire error other)");
}

TEST(FetchRandomBytes, MakesTheWholeSessionInOrderAndFillsTheBlock)
{
    RandomBlock block = PreFilled();
    FakeCryptoApi fake;
    // cppcheck-suppress unreadVariable ; the fake's callbacks read it to name the block.
    fake.block = &block;

    EXPECT_EQ(FetchRandomBytes(kFakeCryptoApi, block), 1);

    const std::vector<std::string> expected = {
        kAcquire,
        GenKey("context"),
        kSetMode,
        "CryptGenRandom(context, 8, block)",
        kSetIv,
        "CryptDestroyKey(key)",
        "CryptReleaseContext(context, 0x0)",
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(0, std::memcmp(block.bytes, kFakeRandomBytes.bytes, sizeof block.bytes));
}

// Every combination of failing calls, under both kinds of acquisition error,
// against the model: the exact calls, the result, and the block left as it
// was (0xAA) whenever no bytes were drawn into it.
TEST(FetchRandomBytes, EveryCombinationOfFailingCallsMatchesTheModel)
{
    const unsigned combinations = 1U << static_cast<unsigned>(FakeStep::kCount);
    for (const DWORD acquire_error : {kBadKeyset, kOtherError}) {
        for (unsigned failing = 0; failing < combinations; ++failing) {
            RandomBlock block = PreFilled();
            FakeCryptoApi fake;
            fake.block = &block;
            fake.failing_steps = failing;
            fake.acquire_error = acquire_error;
            SCOPED_TRACE(Describe(fake));

            const int result = FetchRandomBytes(kFakeCryptoApi, block);

            const Outcome expected = Model(fake);
            ASSERT_EQ(fake.calls, expected.calls);
            ASSERT_EQ(result, expected.result);
            const RandomBlock &wanted = expected.block_drawn ? kFakeRandomBytes : PreFilled();
            ASSERT_EQ(0, std::memcmp(block.bytes, wanted.bytes, sizeof block.bytes));
        }
    }
}

}  // namespace
