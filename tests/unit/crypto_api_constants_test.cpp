// The values the random byte source passes, held to Windows' own headers:
// built for Windows only, where crypto_api.h is the platform's.

#include "crypto_api.h"

static_assert(PROV_RSA_FULL == 1, "PROV_RSA_FULL");
static_assert(CRYPT_VERIFYCONTEXT == 0xF0000000, "CRYPT_VERIFYCONTEXT");
static_assert(CRYPT_NEWKEYSET == 0x8, "CRYPT_NEWKEYSET");
static_assert(CALG_RC4 == 0x6801, "CALG_RC4");
static_assert(KP_IV == 1, "KP_IV");
static_assert(KP_MODE == 4, "KP_MODE");
static_assert(CRYPT_MODE_ECB == 2, "CRYPT_MODE_ECB");
// Not 0x8009000F, which is NTE_EXISTS.
static_assert(static_cast<DWORD>(NTE_BAD_KEYSET) == 0x80090016, "NTE_BAD_KEYSET");
