#include "fake_crypto_api.h"

#include <cstdio>
#include <cstring>

const RandomBlock kFakeRandomBytes = {{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87}};

std::string RecordedHex(unsigned long long value)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, "0x%llX", value);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

namespace {

FakeCryptoApi *live = nullptr;

// Names a handle by what the fake handed out, so a record shows which one was passed.
std::string HandleName(ULONG_PTR handle)
{
    switch (handle) {
    case kFakeContext:
        return "context";
    case kFakeRetryContext:
        return "retry-context";
    case kFakeKey:
        return "key";
    default:
        return RecordedHex(handle);
    }
}

std::string BufferName(const void *buffer)
{
    if (buffer == nullptr) {
        return "null";
    }
    return live->block != nullptr && buffer == live->block->bytes ? "block" : "other-buffer";
}

std::string Bytes(const BYTE *data, unsigned count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
    }
    return text;
}

BOOL WINAPI FakeAcquire(HCRYPTPROV *context, LPCWSTR container, LPCWSTR provider, DWORD type, DWORD flags)
{
    const bool retry = !live->calls.empty();
    live->calls.push_back(std::string("CryptAcquireContextW(") + (context ? "out" : "null") + ", " +
                          (container ? "container" : "null") + ", " + (provider ? "provider" : "null") + ", " +
                          std::to_string(type) + ", " + RecordedHex(flags) + ")");
    if (live->Fails(retry ? FakeStep::kAcquireRetry : FakeStep::kAcquire)) {
        *context = kFakeGarbageHandle;
        return 0;
    }
    *context = retry ? kFakeRetryContext : kFakeContext;
    return 1;
}

BOOL WINAPI FakeGenKey(HCRYPTPROV context, ALG_ID algorithm, DWORD flags, HCRYPTKEY *key)
{
    live->calls.push_back("CryptGenKey(" + HandleName(context) + ", " + RecordedHex(algorithm) + ", " + RecordedHex(flags) + ", " +
                          (key ? "out" : "null") + ")");
    if (live->Fails(FakeStep::kGenKey)) {
        *key = kFakeGarbageHandle;
        return 0;
    }
    *key = kFakeKey;
    return 1;
}

BOOL WINAPI FakeSetKeyParam(HCRYPTKEY key, DWORD parameter, const BYTE *data, DWORD flags)
{
    std::string value = "null";
    if (data != nullptr && parameter == KP_MODE) {
        DWORD mode = 0;
        std::memcpy(&mode, data, sizeof mode);
        value = "mode=" + std::to_string(mode);
    } else if (data != nullptr && parameter == KP_IV) {
        value = BufferName(data) + "=" + Bytes(data, kRandomBlockSize);
    }
    live->calls.push_back("CryptSetKeyParam(" + HandleName(key) + ", " + std::to_string(parameter) + ", " + value +
                          ", " + RecordedHex(flags) + ")");
    return !live->Fails(parameter == KP_MODE ? FakeStep::kSetMode : FakeStep::kSetIv);
}

BOOL WINAPI FakeGenRandom(HCRYPTPROV context, DWORD length, BYTE *buffer)
{
    live->calls.push_back("CryptGenRandom(" + HandleName(context) + ", " + std::to_string(length) + ", " +
                          BufferName(buffer) + ")");
    if (live->Fails(FakeStep::kGenRandom)) {
        return 0;
    }
    std::memcpy(buffer, kFakeRandomBytes.bytes, length < kRandomBlockSize ? length : kRandomBlockSize);
    return 1;
}

BOOL WINAPI FakeDestroyKey(HCRYPTKEY key)
{
    live->calls.push_back("CryptDestroyKey(" + HandleName(key) + ")");
    return !live->Fails(FakeStep::kDestroyKey);
}

BOOL WINAPI FakeReleaseContext(HCRYPTPROV context, DWORD flags)
{
    live->calls.push_back("CryptReleaseContext(" + HandleName(context) + ", " + RecordedHex(flags) + ")");
    return !live->Fails(FakeStep::kReleaseContext);
}

DWORD WINAPI FakeGetLastError()
{
    live->calls.push_back("GetLastError()");
    return live->acquire_error;
}

}  // namespace

const CryptoApi kFakeCryptoApi = {
    FakeAcquire, FakeGenKey, FakeSetKeyParam, FakeGenRandom, FakeDestroyKey, FakeReleaseContext, FakeGetLastError,
};

FakeCryptoApi::FakeCryptoApi() { live = this; }

FakeCryptoApi::~FakeCryptoApi() { live = nullptr; }
