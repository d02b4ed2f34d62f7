// The random byte source over Windows' real CryptoAPI (Wine's, here), bound
// the way the tool binds it.

#include <gtest/gtest.h>

#include <cstring>

#include "chi_square.h"
#include "crypto_api.h"
#include "platform_crypto_api.h"
#include "random_bytes.h"

namespace {

// The real table, bound once for the whole suite.
const CryptoApi &Platform()
{
    static const CryptoApi api = [] {
        CryptoApi bound = {};
        EXPECT_EQ(LoadPlatformCryptoApi(PlatformLoaderApi(), bound), 1);
        return bound;
    }();
    return api;
}

TEST(PlatformRandom, LoadBindsEverySlot)
{
    const CryptoApi &api = Platform();
    EXPECT_NE(api.CryptAcquireContextW, nullptr);
    EXPECT_NE(api.CryptGenKey, nullptr);
    EXPECT_NE(api.CryptSetKeyParam, nullptr);
    EXPECT_NE(api.CryptGenRandom, nullptr);
    EXPECT_NE(api.CryptDestroyKey, nullptr);
    EXPECT_NE(api.CryptReleaseContext, nullptr);
    EXPECT_NE(api.GetLastError, nullptr);
}

TEST(PlatformRandom, FetchFillsAllEightBytesOfAPreFilledBlock)
{
    RandomBlock first;
    RandomBlock second;
    std::memset(first.bytes, 0xAA, sizeof first.bytes);
    std::memset(second.bytes, 0xAA, sizeof second.bytes);
    ASSERT_EQ(FetchRandomBytes(Platform(), first), 1);
    ASSERT_EQ(FetchRandomBytes(Platform(), second), 1);
    // Each comparison below fails by chance with odds of 2^-64.
    const RandomBlock untouched = {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}};
    EXPECT_NE(0, std::memcmp(first.bytes, untouched.bytes, sizeof first.bytes));
    EXPECT_NE(0, std::memcmp(first.bytes, second.bytes, sizeof first.bytes));
}

// Handles the real platform handed out and took back through the ledger's slots.
int live_contexts = 0;
int live_keys = 0;

BOOL WINAPI CountedAcquire(HCRYPTPROV *context, LPCWSTR container, LPCWSTR provider, DWORD type, DWORD flags)
{
    const BOOL ok = Platform().CryptAcquireContextW(context, container, provider, type, flags);
    live_contexts += ok ? 1 : 0;
    return ok;
}
BOOL WINAPI CountedGenKey(HCRYPTPROV context, ALG_ID algorithm, DWORD flags, HCRYPTKEY *key)
{
    const BOOL ok = Platform().CryptGenKey(context, algorithm, flags, key);
    live_keys += ok ? 1 : 0;
    return ok;
}
BOOL WINAPI CountedDestroyKey(HCRYPTKEY key)
{
    const BOOL ok = Platform().CryptDestroyKey(key);
    live_keys -= ok ? 1 : 0;
    return ok;
}
BOOL WINAPI CountedReleaseContext(HCRYPTPROV context, DWORD flags)
{
    const BOOL ok = Platform().CryptReleaseContext(context, flags);
    live_contexts -= ok ? 1 : 0;
    return ok;
}
BOOL WINAPI RefuseGenKey(HCRYPTPROV /*context*/, ALG_ID /*algorithm*/, DWORD /*flags*/, HCRYPTKEY * /*key*/)
{
    return 0;
}
BOOL WINAPI RefuseSetKeyParam(HCRYPTKEY /*key*/, DWORD /*parameter*/, const BYTE * /*data*/, DWORD /*flags*/)
{
    return 0;
}
BOOL WINAPI RefuseGenRandom(HCRYPTPROV /*context*/, DWORD /*length*/, BYTE * /*buffer*/) { return 0; }
BOOL WINAPI DestroyKeyThenReportFailure(HCRYPTKEY key)
{
    CountedDestroyKey(key);
    return 0;
}
BOOL WINAPI ReleaseContextThenReportFailure(HCRYPTPROV context, DWORD flags)
{
    CountedReleaseContext(context, flags);
    return 0;
}

// The real table behind a ledger that counts the handles it hands out and
// takes back, with one slot replaced by a failing call: every failed session
// must give back every real handle it obtained.
TEST(PlatformRandom, FailedSessionsGiveBackEveryRealHandle)
{
    CryptoApi ledger = Platform();
    ledger.CryptAcquireContextW = CountedAcquire;
    ledger.CryptGenKey = CountedGenKey;
    ledger.CryptDestroyKey = CountedDestroyKey;
    ledger.CryptReleaseContext = CountedReleaseContext;
    struct Case {
        const char *what;
        CryptoApi api;
        int result;
    } cases[] = {
        {"nothing fails", ledger, 1},
        {"CryptGenKey fails", ledger, 0},
        {"setting the mode fails", ledger, 0},
        {"CryptGenRandom fails", ledger, 0},
        {"CryptDestroyKey fails", ledger, 0},
        {"CryptReleaseContext fails", ledger, 0},
    };
    cases[1].api.CryptGenKey = RefuseGenKey;
    cases[2].api.CryptSetKeyParam = RefuseSetKeyParam;
    cases[3].api.CryptGenRandom = RefuseGenRandom;
    cases[4].api.CryptDestroyKey = DestroyKeyThenReportFailure;
    cases[5].api.CryptReleaseContext = ReleaseContextThenReportFailure;
    for (const Case &c : cases) {
        live_contexts = 0;
        live_keys = 0;
        RandomBlock block;
        EXPECT_EQ(FetchRandomBytes(c.api, block), c.result) << c.what;
        EXPECT_EQ(live_contexts, 0) << c.what << ": contexts left open";
        EXPECT_EQ(live_keys, 0) << c.what << ": keys left undestroyed";
    }
}

TEST(PlatformRandom, ByteValuesAreUniformByChiSquare)
{
    ExpectUniformByChiSquare([](RandomBlock &block) { return FetchRandomBytes(Platform(), block) == 1; });
}

}  // namespace
