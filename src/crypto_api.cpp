#include "crypto_api.h"

// The wide variant of CryptAcquireContext is named explicitly: the tool passes
// no strings, and it must not depend on the UNICODE setting of the build.
const CryptoApi kPlatformCryptoApi = {
    CryptAcquireContextW, CryptGenKey, CryptSetKeyParam, CryptGenRandom,
    CryptDestroyKey,      CryptReleaseContext, GetLastError,
};
