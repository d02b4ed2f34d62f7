// The random byte source over the platform's real CryptoAPI: ADVAPI32 on
// Windows (Wine here), the kernel's generator through our layer elsewhere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

#include "crypto_api.h"
#include "random_bytes.h"

namespace {

// Pearson's statistic of observed counts against one expected count per bin.
template <std::size_t kBins>
double ChiSquare(const double (&counts)[kBins], double expected)
{
    return std::accumulate(std::begin(counts), std::end(counts), 0.0, [expected](double sum, double count) {
        return sum + (count - expected) * (count - expected) / expected;
    });
}

TEST(PlatformRandom, FetchFillsAllEightBytesOfAPreFilledBlock)
{
    RandomBlock first;
    RandomBlock second;
    std::memset(first.bytes, 0xAA, sizeof first.bytes);
    std::memset(second.bytes, 0xAA, sizeof second.bytes);
    ASSERT_EQ(FetchRandomBytes(kPlatformCryptoApi, first), 1);
    ASSERT_EQ(FetchRandomBytes(kPlatformCryptoApi, second), 1);
    // Each comparison below fails by chance with odds of 2^-64.
    const RandomBlock untouched = {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}};
    EXPECT_NE(0, std::memcmp(first.bytes, untouched.bytes, sizeof first.bytes));
    EXPECT_NE(0, std::memcmp(first.bytes, second.bytes, sizeof first.bytes));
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
    kPlatformCryptoApi.CryptDestroyKey(key);
    return 0;
}

// The real table with one slot replaced by a failing call: every failed
// session must still give back the real handles it obtained. The platform
// has a bounded number of them (our POSIX layer, 16), so a leak would show as
// a real draw failing after these failed ones.
TEST(PlatformRandom, FailedSessionsGiveBackTheirHandles)
{
    struct Case {
        const char *what;
        CryptoApi api;
    } cases[] = {
        {"CryptGenKey fails", kPlatformCryptoApi},
        {"setting the mode fails", kPlatformCryptoApi},
        {"CryptGenRandom fails", kPlatformCryptoApi},
        {"CryptDestroyKey fails", kPlatformCryptoApi},
    };
    cases[0].api.CryptGenKey = RefuseGenKey;
    cases[1].api.CryptSetKeyParam = RefuseSetKeyParam;
    cases[2].api.CryptGenRandom = RefuseGenRandom;
    cases[3].api.CryptDestroyKey = DestroyKeyThenReportFailure;
    for (const Case &c : cases) {
        for (int i = 0; i < 64; ++i) {
            RandomBlock block;
            ASSERT_EQ(FetchRandomBytes(c.api, block), 0) << c.what;
        }
        RandomBlock block;
        EXPECT_EQ(FetchRandomBytes(kPlatformCryptoApi, block), 1) << "after 64 sessions where " << c.what;
    }
}

// Pearson's chi-square over 1024 draws (8192 bytes): once over the 256 byte
// values of all positions (255 degrees of freedom), and once per byte
// position over 32 bins of eight values (31 degrees of freedom), which catches
// a source that leaves a position fixed. Each bound is the upper 1e-7
// quantile by the Wilson-Hilferty approximation (about 390 and 91), so with
// nine checks a sound generator fails this test by chance with odds below 1e-6.
TEST(PlatformRandom, ByteValuesAreUniformByChiSquare)
{
    constexpr int kDraws = 1024;
    constexpr double kZ = 5.199338;  // Upper 1e-7 point of the standard normal.
    const auto bound = [](double k) {
        const double a = 2.0 / (9.0 * k);
        return k * std::pow(1.0 - a + kZ * std::sqrt(a), 3.0);
    };

    double counts[256] = {};
    double by_position[kRandomBlockSize][32] = {};
    for (int draw = 0; draw < kDraws; ++draw) {
        RandomBlock block;
        ASSERT_EQ(FetchRandomBytes(kPlatformCryptoApi, block), 1);
        for (unsigned i = 0; i < kRandomBlockSize; ++i) {
            counts[block.bytes[i]] += 1;
            by_position[i][block.bytes[i] / 8] += 1;
        }
    }

    EXPECT_LT(ChiSquare(counts, kDraws * kRandomBlockSize / 256.0), bound(255)) << "over all positions";
    for (unsigned i = 0; i < kRandomBlockSize; ++i) {
        EXPECT_LT(ChiSquare(by_position[i], kDraws / 32.0), bound(31)) << "byte position " << i;
    }
}

}  // namespace
