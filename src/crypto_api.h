#pragma once

// crypto_api_types.h is picked by the build: the platform's headers on
// Windows, our own declarations elsewhere.
#include "crypto_api_types.h"

// The platform calls the random byte source makes, one slot per call, so that
// tests can pass a scripted table and the tool passes kPlatformCryptoApi.
// Each slot has the signature and meaning of the Windows function it is named after.
struct CryptoApi {
    BOOL(WINAPI *CryptAcquireContextW)(HCRYPTPROV *context, LPCWSTR container, LPCWSTR provider, DWORD type,
                                       DWORD flags);
    BOOL(WINAPI *CryptGenKey)(HCRYPTPROV context, ALG_ID algorithm, DWORD flags, HCRYPTKEY *key);
    BOOL(WINAPI *CryptSetKeyParam)(HCRYPTKEY key, DWORD parameter, const BYTE *data, DWORD flags);
    BOOL(WINAPI *CryptGenRandom)(HCRYPTPROV context, DWORD length, BYTE *buffer);
    BOOL(WINAPI *CryptDestroyKey)(HCRYPTKEY key);
    BOOL(WINAPI *CryptReleaseContext)(HCRYPTPROV context, DWORD flags);
    DWORD(WINAPI *GetLastError)();
};

// The platform's real functions: ADVAPI32 and KERNEL32 on Windows, the kernel's
// generator through crypto_api_posix.cpp elsewhere.
// NOLINTNEXTLINE(bugprone-dynamic-static-initializers): a declaration; crypto_api.cpp defines it.
extern const CryptoApi kPlatformCryptoApi;
