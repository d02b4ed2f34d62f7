#pragma once

// The types and values of the Windows CryptoAPI that the CryptoAPI session
// uses, with Windows' names, and its values as the tests write them
// (crypto_api_values.h), so that the session and its fault
// matrix build and run natively over a scripted table. Only the tests use
// them; nothing here implements the calls.

#include <cstdint>

#include "../crypto_api_values.h"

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

constexpr DWORD PROV_RSA_FULL = crypto_api_values::kProvRsaFull;
constexpr DWORD CRYPT_NEWKEYSET = crypto_api_values::kCryptNewKeyset;
constexpr DWORD CRYPT_VERIFYCONTEXT = crypto_api_values::kCryptVerifyContext;
constexpr ALG_ID CALG_RC4 = crypto_api_values::kCalgRc4;
constexpr DWORD KP_IV = crypto_api_values::kKpIv;
constexpr DWORD KP_MODE = crypto_api_values::kKpMode;
constexpr DWORD CRYPT_MODE_ECB = crypto_api_values::kCryptModeEcb;
constexpr HRESULT NTE_BAD_KEYSET = static_cast<HRESULT>(crypto_api_values::kNteBadKeyset);
