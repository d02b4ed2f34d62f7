#pragma once

// The types and values of the Windows CryptoAPI that the CryptoAPI session
// uses, with Windows' names and values, so that the session and its fault
// matrix build and run natively over a scripted table. Only the tests use
// them; nothing here implements the calls.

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
constexpr DWORD CRYPT_MODE_ECB = 2;
constexpr HRESULT NTE_BAD_KEYSET = static_cast<HRESULT>(0x80090016U);
