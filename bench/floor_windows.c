/* The least a Windows program can do for the tool's work: the same CryptoAPI
 * calls with the same values, the same composition, the number as the exit
 * status. No checks, no clean-up on failure, no layers. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <wincrypt.h>

int wmain(void)
{
    HCRYPTPROV context = 0;
    HCRYPTKEY key = 0;
    DWORD mode = CRYPT_MODE_ECB;
    BYTE bytes[8];
    char digits[256];
    if (!CryptAcquireContextW(&context, NULL, NULL, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
        !CryptGenKey(context, CALG_RC4, 0, &key) || !CryptSetKeyParam(key, KP_MODE, (BYTE *)&mode, 0) ||
        !CryptGenRandom(context, sizeof bytes, bytes) || !CryptSetKeyParam(key, KP_IV, bytes, 0) ||
        !CryptDestroyKey(key) || !CryptReleaseContext(context, 0))
        return -1;
    for (int i = 0; i < 4; i++)
        snprintf(digits + 2 * i, sizeof digits - 2 * i, "%02d", bytes[i]);
    return (int)strtoul(digits, NULL, 10);
}
