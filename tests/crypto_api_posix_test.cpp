// Our CryptoAPI layer over the kernel's generator, called directly: the
// session the random byte source makes, and each refusal with its NTE_ code.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "crypto_api.h"

namespace {

// A handle value made up here rather than returned by an acquire or generate call; as a context it
// must be refused with NTE_BAD_UID.
constexpr ULONG_PTR kForged = 0x7FFFC701;

// A context and a key from our layer, given back at the end of each test.
class CryptoApiPosix : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test's body, but GoogleTest still runs TearDown, which is why
    // that checks each handle against 0 before giving it back.
    void SetUp() override
    {
        ASSERT_TRUE(CryptAcquireContextW(&context_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
        ASSERT_TRUE(CryptGenKey(context_, CALG_RC4, 0, &key_));
    }
    void TearDown() override
    {
        // The key goes before the context it was generated from. It is still 0 if SetUp stopped at
        // the acquire.
        if (key_ != 0) {
            EXPECT_TRUE(CryptDestroyKey(key_));
        }
        if (context_ != 0) {
            EXPECT_TRUE(CryptReleaseContext(context_, 0));
        }
    }
    HCRYPTPROV context_ = 0;
    HCRYPTKEY key_ = 0;
};

// Runs a call that must be refused and returns the last error it left.
template <typename Call>
DWORD Refusal(Call call)
{
    // The last error is read straight after the call, so that nothing else can overwrite it. If
    // the call wrongly succeeds, this line has already failed the test and the code returned means
    // nothing.
    EXPECT_FALSE(call());
    return GetLastError();
}

// The NTE_ codes are signed HRESULTs with the top bit set, hence negative, while GetLastError
// returns an unsigned DWORD. The cast keeps the bits and lets both sides compare as the same type.
DWORD Code(HRESULT code) { return static_cast<DWORD>(code); }

TEST_F(CryptoApiPosix, SessionOfTheRandomByteSourceSucceeds)
{
    const DWORD mode = CRYPT_MODE_ECB;
    BYTE block[8];
    // A known fill makes it visible whether CryptGenRandom wrote anything, as success alone would
    // not show it.
    std::memset(block, 0xAA, sizeof block);
    EXPECT_TRUE(CryptSetKeyParam(key_, KP_MODE, reinterpret_cast<const BYTE *>(&mode), 0));
    EXPECT_TRUE(CryptGenRandom(context_, sizeof block, block));
    EXPECT_TRUE(CryptSetKeyParam(key_, KP_IV, block, 0));
    const BYTE untouched[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_NE(0, std::memcmp(block, untouched, sizeof block));  // Odds 2^-64.
}

TEST_F(CryptoApiPosix, GenRandomFillsRequestsLongerThanOneKernelCall)
{
    // At getentropy's limit of 256 bytes a call, 1000 bytes take three full calls and a fourth for
    // the remaining 232. Bytes 992 to 999, checked below, belong to that fourth.
    std::vector<BYTE> buffer(1000, 0xAA);
    ASSERT_TRUE(CryptGenRandom(context_, static_cast<DWORD>(buffer.size()), buffer.data()));
    // The last eight bytes lie past the 256-byte getentropy limit; odds 2^-64.
    EXPECT_NE(std::vector<BYTE>(buffer.end() - 8, buffer.end()), std::vector<BYTE>(8, 0xAA));
    // A null buffer is fine when no bytes are asked for; the same null with a length of 8 is
    // refused in the table of bad calls below.
    EXPECT_TRUE(CryptGenRandom(context_, 0, nullptr));
}

TEST_F(CryptoApiPosix, AcquireRefusesWhatItDoesNotOffer)
{
    HCRYPTPROV other = 0;
    const wchar_t name[] = L"name";
    // Each row departs from the call that SetUp makes successfully, so the expected error can be
    // traced to that departure.
    struct Case {
        const char *what;
        HCRYPTPROV *out;
        LPCWSTR container;
        LPCWSTR provider;
        DWORD type;
        DWORD flags;
        DWORD error;
    } const cases[] = {
        {"no out-parameter", nullptr, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, ERROR_INVALID_PARAMETER},
        {"unknown flag", &other, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | 0x1, Code(NTE_BAD_FLAGS)},
        {"named provider", &other, nullptr, name, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, Code(NTE_KEYSET_NOT_DEF)},
        {"other provider type", &other, nullptr, nullptr, 24, CRYPT_VERIFYCONTEXT, Code(NTE_PROV_TYPE_NOT_DEF)},
        {"key container wanted", &other, nullptr, nullptr, PROV_RSA_FULL, 0, Code(NTE_BAD_KEYSET)},
        {"new key container wanted", &other, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET, Code(NTE_BAD_KEYSET)},
        {"container named in a verify context", &other, name, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT,
         Code(NTE_BAD_KEYSET_PARAM)},
    };
    for (const Case &c : cases) {
        // Refilled for each row, so that a 0 afterwards must have been written by this call and
        // not left by the row before.
        other = 0x55;
        EXPECT_EQ(Refusal([&] { return CryptAcquireContextW(c.out, c.container, c.provider, c.type, c.flags); }),
                  c.error)
            << c.what;
        // A refused acquire clears the caller's handle. The row without an out-parameter has no
        // way to reach this variable, so there 0x55 must survive.
        EXPECT_EQ(other, c.out ? 0U : 0x55U) << c.what;
    }
}

// CRYPT_NEWKEYSET alone is refused with NTE_BAD_KEYSET in the table above; joined to
// CRYPT_VERIFYCONTEXT it must succeed.
TEST_F(CryptoApiPosix, AcquireWithNewKeysetIsTheRetryThatWorks)
{
    HCRYPTPROV other = 0;
    ASSERT_TRUE(CryptAcquireContextW(&other, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET));
    EXPECT_NE(other, 0U);
    // The fixture's context is still live, so two contexts open together must have different
    // handles.
    EXPECT_NE(other, context_);
    EXPECT_TRUE(CryptReleaseContext(other, 0));
}

TEST_F(CryptoApiPosix, CallsRefuseBadHandlesAlgorithmsParametersAndFlags)
{
    // These two handles were once valid and are given back before the table runs, so its rows can
    // tell a stale handle from one that never existed.
    HCRYPTPROV released = 0;
    ASSERT_TRUE(CryptAcquireContextW(&released, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptReleaseContext(released, 0));
    HCRYPTKEY destroyed = 0;
    ASSERT_TRUE(CryptGenKey(context_, CALG_RC4, 0, &destroyed));
    ASSERT_TRUE(CryptDestroyKey(destroyed));

    HCRYPTKEY key = 0;
    BYTE buffer[8] = {};
    const DWORD ecb = CRYPT_MODE_ECB;
    const DWORD no_mode = 0;
    const DWORD bad_mode = 99;
    // KP_MODE takes its DWORD through a byte pointer. The parameter is a reference so that the
    // pointer leads to the caller's variable; a temporary passed here would be gone before a
    // stored pointer could be used.
    const auto data = [](const DWORD &value) { return reinterpret_cast<const BYTE *>(&value); };
    struct Case {
        const char *what;
        // std::function gives lambdas of different types one type for the table. They capture by
        // reference and run only in the loop below, while the handles and buffers still exist.
        std::function<BOOL()> call;
        DWORD error;
    } const cases[] = {
        {"GenKey on context 0", [&] { return CryptGenKey(0, CALG_RC4, 0, &key); }, Code(NTE_BAD_UID)},
        {"GenKey on a released context", [&] { return CryptGenKey(released, CALG_RC4, 0, &key); }, Code(NTE_BAD_UID)},
        {"GenKey on a forged context", [&] { return CryptGenKey(kForged, CALG_RC4, 0, &key); }, Code(NTE_BAD_UID)},
        {"GenKey on a key handle", [&] { return CryptGenKey(key_, CALG_RC4, 0, &key); }, Code(NTE_BAD_UID)},
        {"GenKey of AES-128", [&] { return CryptGenKey(context_, 0x660E, 0, &key); }, Code(NTE_BAD_ALGID)},
        {"GenKey with a flag", [&] { return CryptGenKey(context_, CALG_RC4, 1, &key); }, Code(NTE_BAD_FLAGS)},
        {"GenKey without out-parameter", [&] { return CryptGenKey(context_, CALG_RC4, 0, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"SetKeyParam on a destroyed key", [&] { return CryptSetKeyParam(destroyed, KP_MODE, data(ecb), 0); },
         Code(NTE_BAD_KEY)},
        {"SetKeyParam on a context handle", [&] { return CryptSetKeyParam(context_, KP_MODE, data(ecb), 0); },
         Code(NTE_BAD_KEY)},
        {"SetKeyParam of mode 0", [&] { return CryptSetKeyParam(key_, KP_MODE, data(no_mode), 0); },
         Code(NTE_BAD_DATA)},
        {"SetKeyParam of mode 99", [&] { return CryptSetKeyParam(key_, KP_MODE, data(bad_mode), 0); },
         Code(NTE_BAD_DATA)},
        {"SetKeyParam of an unknown parameter", [&] { return CryptSetKeyParam(key_, 99, buffer, 0); },
         Code(NTE_BAD_TYPE)},
        {"SetKeyParam with a flag", [&] { return CryptSetKeyParam(key_, KP_IV, buffer, 1); }, Code(NTE_BAD_FLAGS)},
        {"SetKeyParam without data", [&] { return CryptSetKeyParam(key_, KP_IV, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"GenRandom on a released context", [&] { return CryptGenRandom(released, 8, buffer); }, Code(NTE_BAD_UID)},
        {"GenRandom into no buffer", [&] { return CryptGenRandom(context_, 8, nullptr); }, ERROR_INVALID_PARAMETER},
        {"DestroyKey twice", [&] { return CryptDestroyKey(destroyed); }, Code(NTE_BAD_KEY)},
        {"DestroyKey of a context", [&] { return CryptDestroyKey(context_); }, Code(NTE_BAD_KEY)},
        {"ReleaseContext twice", [&] { return CryptReleaseContext(released, 0); }, Code(NTE_BAD_UID)},
        {"ReleaseContext of a key", [&] { return CryptReleaseContext(key_, 0); }, Code(NTE_BAD_UID)},
        {"ReleaseContext with a flag", [&] { return CryptReleaseContext(context_, 1); }, Code(NTE_BAD_FLAGS)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Refusal(c.call), c.error) << c.what;
    }
    // None of the refusals consumed the live handles.
    EXPECT_TRUE(CryptSetKeyParam(key_, KP_MODE, data(ecb), 0));
    // The last row tried to release this context with a flag set. That it still gives random bytes
    // shows the refusal came before any release, and TearDown relies on this too.
    EXPECT_TRUE(CryptGenRandom(context_, sizeof buffer, buffer));
}

// The second acquire comes right after the first release, when a freed slot could be taken again.
// The new handle must still differ, or a stale copy of the old one would reach somebody else's
// context.
TEST_F(CryptoApiPosix, ReleasedHandlesAreNotReissued)
{
    HCRYPTPROV first = 0;
    HCRYPTPROV second = 0;
    ASSERT_TRUE(CryptAcquireContextW(&first, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptReleaseContext(first, 0));
    ASSERT_TRUE(CryptAcquireContextW(&second, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    EXPECT_NE(first, second);
    BYTE buffer[8];
    EXPECT_FALSE(CryptGenRandom(first, sizeof buffer, buffer));
    EXPECT_TRUE(CryptGenRandom(second, sizeof buffer, buffer));
    EXPECT_TRUE(CryptReleaseContext(second, 0));
}

TEST_F(CryptoApiPosix, RunningOutOfHandlesIsAFailureNotACrash)
{
    std::vector<HCRYPTPROV> taken;
    HCRYPTPROV next = 0;
    // Contexts are kept open on purpose, so the loop ends only when an acquire fails.
    while (CryptAcquireContextW(&next, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        taken.push_back(next);
        // Bounds the loop: if acquiring never fails, the test stops with a failure at the 1000th
        // handle instead of running on.
        ASSERT_LT(taken.size(), 1000U);
    }
    // Read before any further call into the layer, so this is the error of the acquire that ended
    // the loop.
    EXPECT_EQ(GetLastError(), Code(NTE_NO_MEMORY));
    // Before the failing call this held the last good handle, so 0 shows that running out clears
    // the out-parameter as other refusals do.
    EXPECT_EQ(next, 0U);
    // Gives every handle back, so that later tests in the same process can acquire contexts again.
    for (const HCRYPTPROV handle : taken) {
        EXPECT_TRUE(CryptReleaseContext(handle, 0));
    }
}

TEST_F(CryptoApiPosix, LastErrorBelongsToTheThreadThatFailed)
{
    EXPECT_FALSE(CryptDestroyKey(0));
    // Starts at 1 so that the 0 expected below can only come from the new thread's own read. The
    // join makes that read complete before the comparison.
    DWORD seen_elsewhere = 1;
    std::thread([&] { seen_elsewhere = GetLastError(); }).join();
    EXPECT_EQ(seen_elsewhere, 0U);
    // The failure must still be on record here after another thread has started, read its own last
    // error and ended.
    EXPECT_EQ(GetLastError(), Code(NTE_BAD_KEY));
}

}  // namespace
