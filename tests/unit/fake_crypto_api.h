#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto_api.h"
#include "random_block.h"

// The calls FetchRandomBytes may make, in the order the random byte source makes them.
enum class FakeStep : std::uint8_t {
    kAcquire,
    kAcquireRetry,
    kGenKey,
    kSetMode,
    kGenRandom,
    kSetIv,
    kDestroyKey,
    kReleaseContext,
    kCount
};

// A scripted CryptoAPI: records every call with its arguments as one line of
// text, fails the steps it is told to, and hands out recognisable handles.
struct FakeCryptoApi {
    unsigned failing_steps = 0;    // Bit FakeStep::k... set: that call fails.
    DWORD acquire_error = 0;       // What GetLastError says after a failed acquire.
    const RandomBlock *block = nullptr;  // The caller's block, so records can name it.
    std::vector<std::string> calls;

    // Points the table's slots at this fake until it is destroyed.
    FakeCryptoApi();
    ~FakeCryptoApi();
    FakeCryptoApi(const FakeCryptoApi &) = delete;
    FakeCryptoApi &operator=(const FakeCryptoApi &) = delete;

    void Fail(FakeStep step) { failing_steps |= 1U << static_cast<unsigned>(step); }
    bool Fails(FakeStep step) const { return (failing_steps >> static_cast<unsigned>(step)) & 1U; }
};

// A value as the fake records it: 0x and upper-case hexadecimal digits.
std::string RecordedHex(unsigned long long value);

// The table whose slots call into the live FakeCryptoApi.
extern const CryptoApi kFakeCryptoApi;

// The handles and bytes the fake hands out on success, and the garbage it
// leaves in an out-parameter when a call fails.
constexpr HCRYPTPROV kFakeContext = 0x1C0;
constexpr HCRYPTPROV kFakeRetryContext = 0x2C0;
constexpr HCRYPTKEY kFakeKey = 0x3E4;
constexpr ULONG_PTR kFakeGarbageHandle = 0xDEAD;
extern const RandomBlock kFakeRandomBytes;
