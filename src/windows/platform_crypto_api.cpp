// The CryptoAPI is bound at run time, not imported: a static import of
// ADVAPI32's Crypt* functions would be resolved by the loader before any code
// of ours runs, together with whatever DLL ADVAPI32 forwards them to, and that
// search starts in the executable's own folder. Here nothing is looked up until
// the search is restricted to System32, so neither ADVAPI32, nor a DLL it
// forwards to, nor a provider DLL the CryptoAPI loads can come from that folder.

#include "platform_crypto_api.h"

#include <cstring>

namespace {

// Points slot at the named export of module; returns false when it has none.
template <typename Function>
bool Bind(HMODULE module, const char *name, Function &slot)
{
    const FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
        return false;
    }
    // Both are plain code pointers; the copy avoids a cast between unrelated
    // function types, which the language leaves undefined.
    static_assert(sizeof slot == sizeof address, "a function pointer is a code address");
    std::memcpy(static_cast<void *>(&slot), static_cast<const void *>(&address), sizeof slot);
    return true;
}

}  // namespace

int LoadPlatformCryptoApi(CryptoApi &api)
{
    // Failing here means a Windows without the safe search order; the draw is
    // refused rather than made with the executable's folder on the path.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return 0;
    }
    // Stays loaded for the rest of the process, which is one draw long.
    const HMODULE advapi32 = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (advapi32 == nullptr) {
        return 0;
    }
    // The wide CryptAcquireContext is named explicitly: the tool passes no
    // strings, and the binding must not depend on the UNICODE setting.
    api.GetLastError = GetLastError;
    const bool bound = Bind(advapi32, "CryptAcquireContextW", api.CryptAcquireContextW) &&
                       Bind(advapi32, "CryptGenKey", api.CryptGenKey) &&
                       Bind(advapi32, "CryptSetKeyParam", api.CryptSetKeyParam) &&
                       Bind(advapi32, "CryptGenRandom", api.CryptGenRandom) &&
                       Bind(advapi32, "CryptDestroyKey", api.CryptDestroyKey) &&
                       Bind(advapi32, "CryptReleaseContext", api.CryptReleaseContext);
    return bound ? 1 : 0;
}
