#pragma once

// The part of the Windows CryptoAPI that the random byte source uses, declared
// with the Windows names, types and values and implemented over the kernel's
// random generator by crypto_api_posix.cpp.

#include <cstdint>

#define WINAPI

using BOOL = int;
using BYTE = unsigned char;
using DWORD = std::uint32_t;
using HRESULT = std::int32_t;
using ALG_ID = unsigned int;
using ULONG_PTR = std::uintptr_t;
using HCRYPTPROV = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using LPCWSTR = const wchar_t *;

constexpr DWORD PROV_RSA_FULL = 1;
constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
constexpr ALG_ID CALG_RC4 = 0x6801;
constexpr DWORD KP_IV = 1;
constexpr DWORD KP_MODE = 4;
constexpr DWORD CRYPT_MODE_CBC = 1;
constexpr DWORD CRYPT_MODE_ECB = 2;
constexpr DWORD CRYPT_MODE_OFB = 3;
constexpr DWORD CRYPT_MODE_CFB = 4;
constexpr DWORD CRYPT_MODE_CTS = 5;

constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr HRESULT NTE_BAD_UID = static_cast<HRESULT>(0x80090001U);
constexpr HRESULT NTE_BAD_KEY = static_cast<HRESULT>(0x80090003U);
constexpr HRESULT NTE_BAD_DATA = static_cast<HRESULT>(0x80090005U);
constexpr HRESULT NTE_BAD_ALGID = static_cast<HRESULT>(0x80090008U);
constexpr HRESULT NTE_BAD_FLAGS = static_cast<HRESULT>(0x80090009U);
constexpr HRESULT NTE_BAD_TYPE = static_cast<HRESULT>(0x8009000AU);
constexpr HRESULT NTE_NO_MEMORY = static_cast<HRESULT>(0x8009000EU);
constexpr HRESULT NTE_BAD_PROV_TYPE = static_cast<HRESULT>(0x80090014U);
constexpr HRESULT NTE_BAD_KEYSET = static_cast<HRESULT>(0x80090016U);
constexpr HRESULT NTE_PROV_TYPE_NOT_DEF = static_cast<HRESULT>(0x80090017U);
constexpr HRESULT NTE_KEYSET_NOT_DEF = static_cast<HRESULT>(0x80090019U);
constexpr HRESULT NTE_BAD_KEYSET_PARAM = static_cast<HRESULT>(0x8009001FU);
constexpr HRESULT NTE_FAIL = static_cast<HRESULT>(0x80090020U);

// Opens a provider context; only a verify context (no key container) of type
// PROV_RSA_FULL from the default provider is offered.
BOOL WINAPI CryptAcquireContextW(HCRYPTPROV *context, LPCWSTR container, LPCWSTR provider, DWORD type,
                                 DWORD flags);
// Creates an RC4 session key in a context; the key holds parameters only and
// never encrypts, since nothing here asks it to.
BOOL WINAPI CryptGenKey(HCRYPTPROV context, ALG_ID algorithm, DWORD flags, HCRYPTKEY *key);
// Sets a key's cipher mode (KP_MODE) or eight-byte initialisation vector (KP_IV).
BOOL WINAPI CryptSetKeyParam(HCRYPTKEY key, DWORD parameter, const BYTE *data, DWORD flags);
// Fills the buffer with bytes from the kernel's cryptographic generator.
BOOL WINAPI CryptGenRandom(HCRYPTPROV context, DWORD length, BYTE *buffer);
// Destroys a key handle.
BOOL WINAPI CryptDestroyKey(HCRYPTKEY key);
// Releases a context handle.
BOOL WINAPI CryptReleaseContext(HCRYPTPROV context, DWORD flags);
// Returns the calling thread's last error, set by the last call above that failed.
DWORD WINAPI GetLastError();
