#include "random_bytes.h"

namespace {

// Opens a verify context, retrying once with CRYPT_NEWKEYSET when the provider
// reports NTE_BAD_KEYSET; returns the context, or 0 when none was obtained.
HCRYPTPROV AcquireVerifyContext(const CryptoApi &api)
{
    HCRYPTPROV context = 0;
    if (api.CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        return context;
    }
    if (api.GetLastError() != static_cast<DWORD>(NTE_BAD_KEYSET)) {
        return 0;
    }
    context = 0;
    if (api.CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET)) {
        return context;
    }
    return 0;
}

}  // namespace

int FetchRandomBytes(const CryptoApi &api, RandomBlock &block)
{
    const HCRYPTPROV context = AcquireVerifyContext(api);
    if (context == 0) {
        return 0;
    }

    // The key only has to be created and configured; it never encrypts.
    HCRYPTKEY key = 0;
    const DWORD mode = CRYPT_MODE_ECB;
    int drawn = 0;
    if (!api.CryptGenKey(context, CALG_RC4, 0, &key)) {
        key = 0;  // An out-parameter of a failed call is not a handle.
    } else if (api.CryptSetKeyParam(key, KP_MODE, reinterpret_cast<const BYTE *>(&mode), 0) &&
               api.CryptGenRandom(context, kRandomBlockSize, block.bytes) &&
               api.CryptSetKeyParam(key, KP_IV, block.bytes, 0)) {
        drawn = 1;
    }

    // Give back what was obtained, key first and context last, whether or not
    // the draw succeeded; a failure to give one back fails the whole call.
    int released = 1;
    if (key != 0 && !api.CryptDestroyKey(key)) {
        released = 0;
    }
    if (!api.CryptReleaseContext(context, 0)) {
        released = 0;
    }
    return drawn && released;
}
