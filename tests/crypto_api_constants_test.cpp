// The values the random byte source passes, as Windows defines them. Built
// for Windows this checks the expectations against the platform's headers;
// built elsewhere it holds our own declarations to the same values.

#include "crypto_api.h"

static_assert(PROV_RSA_FULL == 1, "PROV_RSA_FULL");
static_assert(CRYPT_VERIFYCONTEXT == 0xF0000000, "CRYPT_VERIFYCONTEXT");
static_assert(CRYPT_NEWKEYSET == 0x8, "CRYPT_NEWKEYSET");
static_assert(CALG_RC4 == 0x6801, "CALG_RC4");
static_assert(KP_IV == 1, "KP_IV");
static_assert(KP_MODE == 4, "KP_MODE");
static_assert(CRYPT_MODE_ECB == 2, "CRYPT_MODE_ECB");
static_assert(static_cast<DWORD>(NTE_BAD_KEYSET) == 0x80090016, "NTE_BAD_KEYSET");
static_assert(static_cast<DWORD>(NTE_BAD_UID) == 0x80090001, "NTE_BAD_UID");
static_assert(static_cast<DWORD>(NTE_BAD_KEY) == 0x80090003, "NTE_BAD_KEY");
static_assert(static_cast<DWORD>(NTE_BAD_DATA) == 0x80090005, "NTE_BAD_DATA");
static_assert(static_cast<DWORD>(NTE_BAD_ALGID) == 0x80090008, "NTE_BAD_ALGID");
static_assert(static_cast<DWORD>(NTE_BAD_FLAGS) == 0x80090009, "NTE_BAD_FLAGS");
static_assert(static_cast<DWORD>(NTE_BAD_TYPE) == 0x8009000A, "NTE_BAD_TYPE");
static_assert(static_cast<DWORD>(NTE_NO_MEMORY) == 0x8009000E, "NTE_NO_MEMORY");
static_assert(static_cast<DWORD>(NTE_PROV_TYPE_NOT_DEF) == 0x80090017, "NTE_PROV_TYPE_NOT_DEF");
static_assert(static_cast<DWORD>(NTE_KEYSET_NOT_DEF) == 0x80090019, "NTE_KEYSET_NOT_DEF");
static_assert(static_cast<DWORD>(NTE_BAD_KEYSET_PARAM) == 0x8009001F, "NTE_BAD_KEYSET_PARAM");
static_assert(static_cast<DWORD>(NTE_FAIL) == 0x80090020, "NTE_FAIL");
static_assert(ERROR_INVALID_PARAMETER == 87, "ERROR_INVALID_PARAMETER");
