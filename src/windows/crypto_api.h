#pragma once

// The build picks crypto_api_types.h from its include path, never from this
// folder first: the platform's headers for the tool, and the tests' own
// declarations (tests/unit/native) where the session is built natively for
// its fault matrix.
#include <crypto_api_types.h>

// The platform calls the random byte source makes, one slot per call, so that
// tests can pass a scripted table and the tool passes the platform's own.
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
