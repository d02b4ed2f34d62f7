#pragma once

#include <cstdint>

// The CryptoAPI values that the random byte source passes and relies on, with
// the values Windows gives them, written once for the tests: the model of the
// session expects them, the native declarations (native/crypto_api_types.h)
// take them, and on Windows the platform's headers are held to them
// (crypto_api_constants_test.cpp).
namespace crypto_api_values {

constexpr std::uint32_t kProvRsaFull = 1;
constexpr std::uint32_t kCryptNewKeyset = 0x00000008;
constexpr std::uint32_t kCryptVerifyContext = 0xF0000000;
constexpr std::uint32_t kCalgRc4 = 0x6801;
constexpr std::uint32_t kKpIv = 1;
constexpr std::uint32_t kKpMode = 4;
constexpr std::uint32_t kCryptModeEcb = 2;
constexpr std::uint32_t kNteBadKeyset = 0x80090016;
// Another acquisition error, which must not lead to the retry; its value is
// close to NTE_BAD_KEYSET's and easily mistaken for it.
constexpr std::uint32_t kNteExists = 0x8009000F;

}  // namespace crypto_api_values
