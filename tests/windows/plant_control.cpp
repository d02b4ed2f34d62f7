// The planting test's control: a naive program that finds DLLs by the default
// search order, which starts with its own folder. A rogue DLL planted beside
// it must run here, or the test proves nothing about randexit.exe.
//   plant_control.exe load NAME   LoadLibraryW(NAME)
//   plant_control.exe cryptoapi   one verify context of the default provider,
//                                 as randexit.exe acquires it but unrestricted
// Exits 0 when the call returned, 1 when it failed; a rogue ends it with 77.

#include <windows.h>
#include <wincrypt.h>

#include <wchar.h>

extern "C" int wmain(int argument_count, wchar_t *arguments[])
{
    if (argument_count == 3 && wcscmp(arguments[1], L"load") == 0) {
        return LoadLibraryW(arguments[2]) != nullptr ? 0 : 1;
    }
    if (argument_count == 2 && wcscmp(arguments[1], L"cryptoapi") == 0) {
        HCRYPTPROV context = 0;
        if (!CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
            return 1;
        }
        CryptReleaseContext(context, 0);
        return 0;
    }
    return 2;
}
