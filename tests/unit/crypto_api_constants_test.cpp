// The values the random byte source passes, held to Windows' own headers:
// built for Windows only, where crypto_api.h is the platform's.

#include "crypto_api.h"
#include "crypto_api_values.h"

namespace values = crypto_api_values;

static_assert(PROV_RSA_FULL == values::kProvRsaFull, "PROV_RSA_FULL");
static_assert(CRYPT_VERIFYCONTEXT == values::kCryptVerifyContext, "CRYPT_VERIFYCONTEXT");
static_assert(CRYPT_NEWKEYSET == values::kCryptNewKeyset, "CRYPT_NEWKEYSET");
static_assert(CALG_RC4 == values::kCalgRc4, "CALG_RC4");
static_assert(KP_IV == values::kKpIv, "KP_IV");
static_assert(KP_MODE == values::kKpMode, "KP_MODE");
static_assert(CRYPT_MODE_ECB == values::kCryptModeEcb, "CRYPT_MODE_ECB");
static_assert(static_cast<DWORD>(NTE_BAD_KEYSET) == values::kNteBadKeyset, "NTE_BAD_KEYSET");
static_assert(static_cast<DWORD>(NTE_EXISTS) == values::kNteExists, "NTE_EXISTS");
