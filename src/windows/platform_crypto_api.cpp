// The CryptoAPI is bound at run time, not imported: a static import of
// ADVAPI32's Crypt* functions would be resolved by the loader before any code
// of ours runs, together with whatever DLL ADVAPI32 forwards them to, and that
// search starts in the executable's own folder. Here nothing is looked up until
// the search is restricted to System32, so neither ADVAPI32, nor a DLL it
// forwards to, nor a provider DLL the CryptoAPI loads can come from that folder.
//
// SetDefaultDllDirectories is looked up too, not imported: Windows 7 without
// KB2533623 lacks it, and a static import that is missing makes the loader
// refuse the program with a dialog box that waits for a click, where an
// unattended script would hang. Looked up, its absence is a failed draw.

#include "platform_crypto_api.h"

#include <string.h>

namespace {

// Points slot at the named export of module; returns false when it has none.
template <typename Function>
bool Bind(const LoaderApi &loader, HMODULE module, const char *name, Function &slot)
{
    const FARPROC address = loader.GetProcAddress(module, name);
    if (address == nullptr) {
        return false;
    }
    // Both are plain code pointers; the copy avoids a cast between unrelated
    // function types, which the language leaves undefined.
    static_assert(sizeof slot == sizeof address, "a function pointer is a code address");
    memcpy(static_cast<void *>(&slot), static_cast<const void *>(&address), sizeof slot);
    return true;
}

// Restricts the process's DLL search to System32; returns false where this
// Windows cannot, since it lacks SetDefaultDllDirectories or refuses the call.
bool RestrictSearchToSystem32(const LoaderApi &loader)
{
    // KERNEL32 is loaded in every process, and asking for a loaded module by
    // name searches nothing.
    const HMODULE kernel32 = loader.GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) {
        return false;
    }
    BOOL(WINAPI * set_default_dll_directories)(DWORD flags) = nullptr;
    return Bind(loader, kernel32, "SetDefaultDllDirectories", set_default_dll_directories) &&
           set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

}  // namespace

LoaderApi PlatformLoaderApi() { return {GetModuleHandleW, GetProcAddress, LoadLibraryExW}; }

int LoadPlatformCryptoApi(const LoaderApi &loader, CryptoApi &api)
{
    // Failing here means a Windows without the safe search order, Windows 7
    // without KB2533623; the draw is refused rather than made with the
    // executable's folder on the path. LOAD_LIBRARY_SEARCH_SYSTEM32 below
    // comes with the same update, so nothing is loaded before this succeeds.
    if (!RestrictSearchToSystem32(loader)) {
        return 0;
    }
    // Stays loaded for the rest of the process, which is one draw long.
    const HMODULE advapi32 = loader.LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (advapi32 == nullptr) {
        return 0;
    }
    // The wide CryptAcquireContext is named explicitly: the tool passes no
    // strings, and the binding must not depend on the UNICODE setting.
    api.GetLastError = GetLastError;
    const bool bound = Bind(loader, advapi32, "CryptAcquireContextW", api.CryptAcquireContextW) &&
                       Bind(loader, advapi32, "CryptGenKey", api.CryptGenKey) &&
                       Bind(loader, advapi32, "CryptSetKeyParam", api.CryptSetKeyParam) &&
                       Bind(loader, advapi32, "CryptGenRandom", api.CryptGenRandom) &&
                       Bind(loader, advapi32, "CryptDestroyKey", api.CryptDestroyKey) &&
                       Bind(loader, advapi32, "CryptReleaseContext", api.CryptReleaseContext);
    return bound ? 1 : 0;
}
