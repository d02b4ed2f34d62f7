// LoadPlatformCryptoApi over a scripted loader: on a Windows where the DLL
// search cannot be restricted to System32 (Windows 7 without KB2533623 has no
// SetDefaultDllDirectories), it must load nothing and leave the table empty.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto_api.h"
#include "platform_crypto_api.h"

namespace {

// What the scripted loader does; every call it gets is recorded as a line.
struct Script {
    bool kernel32_loaded = true;
    bool has_set_default_dll_directories = true;
    BOOL set_default_dll_directories_result = 1;
    bool advapi32_loads = true;
    const char *missing_export = nullptr;  // An ADVAPI32 export looked up in vain.
    std::vector<std::string> calls;
};

Script *script = nullptr;
HMODULE loaded_advapi32 = nullptr;

std::string Narrow(LPCWSTR text)
{
    std::string narrow;
    for (; *text != L'\0'; ++text) {
        narrow += static_cast<char>(*text);
    }
    return narrow;
}

std::string ModuleName(HMODULE module)
{
    if (module == GetModuleHandleW(L"kernel32.dll")) {
        return "kernel32";
    }
    return module != nullptr && module == loaded_advapi32 ? "advapi32" : "other";
}

BOOL WINAPI ScriptedSetDefaultDllDirectories(DWORD flags)
{
    script->calls.push_back("SetDefaultDllDirectories(" + std::to_string(flags) + ")");
    return script->set_default_dll_directories_result;
}

HMODULE WINAPI ScriptedGetModuleHandleW(LPCWSTR name)
{
    script->calls.push_back("GetModuleHandleW(" + Narrow(name) + ")");
    return script->kernel32_loaded ? GetModuleHandleW(name) : nullptr;
}

FARPROC WINAPI ScriptedGetProcAddress(HMODULE module, LPCSTR name)
{
    script->calls.push_back("GetProcAddress(" + ModuleName(module) + ", " + name + ")");
    if (std::strcmp(name, "SetDefaultDllDirectories") == 0) {
        if (!script->has_set_default_dll_directories) {
            return nullptr;
        }
        FARPROC address = nullptr;
        BOOL(WINAPI * const scripted)(DWORD) = ScriptedSetDefaultDllDirectories;
        std::memcpy(static_cast<void *>(&address), static_cast<const void *>(&scripted), sizeof address);
        return address;
    }
    if (script->missing_export != nullptr && std::strcmp(name, script->missing_export) == 0) {
        return nullptr;
    }
    return GetProcAddress(module, name);
}

HMODULE WINAPI ScriptedLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    script->calls.push_back("LoadLibraryExW(" + Narrow(name) + ", " + (file ? "file" : "null") + ", " +
                            std::to_string(flags) + ")");
    loaded_advapi32 = script->advapi32_loads ? LoadLibraryExW(name, file, flags) : nullptr;
    return loaded_advapi32;
}

constexpr LoaderApi kScriptedLoader = {ScriptedGetModuleHandleW, ScriptedGetProcAddress, ScriptedLoadLibraryExW};

bool IsEmpty(const CryptoApi &api)
{
    return api.CryptAcquireContextW == nullptr && api.CryptGenKey == nullptr && api.CryptSetKeyParam == nullptr &&
           api.CryptGenRandom == nullptr && api.CryptDestroyKey == nullptr && api.CryptReleaseContext == nullptr &&
           api.GetLastError == nullptr;
}

const std::string kFindKernel32 = "GetModuleHandleW(kernel32.dll)";
const std::string kLookUpSetDefault = "GetProcAddress(kernel32, SetDefaultDllDirectories)";
const std::string kRestrict = "SetDefaultDllDirectories(2048)";  // LOAD_LIBRARY_SEARCH_SYSTEM32
const std::string kLoadAdvapi32 = "LoadLibraryExW(advapi32.dll, null, 2048)";

// Each failure is refused; until the search is restricted, nothing is loaded
// and the table stays empty.
TEST(PlatformCryptoApi, EachFailureIsRefused)
{
    struct Case {
        const char *what;
        Script script;
        std::vector<std::string> calls;
        bool empty;
    } cases[] = {
        {"KERNEL32 not found", {}, {kFindKernel32}, true},
        {"SetDefaultDllDirectories missing", {}, {kFindKernel32, kLookUpSetDefault}, true},
        {"SetDefaultDllDirectories fails", {}, {kFindKernel32, kLookUpSetDefault, kRestrict}, true},
        {"ADVAPI32 does not load", {}, {kFindKernel32, kLookUpSetDefault, kRestrict, kLoadAdvapi32}, true},
        {"CryptGenRandom missing",
         {},
         {kFindKernel32, kLookUpSetDefault, kRestrict, kLoadAdvapi32, "GetProcAddress(advapi32, CryptAcquireContextW)",
          "GetProcAddress(advapi32, CryptGenKey)", "GetProcAddress(advapi32, CryptSetKeyParam)",
          "GetProcAddress(advapi32, CryptGenRandom)"},
         false},
    };
    cases[0].script.kernel32_loaded = false;
    cases[1].script.has_set_default_dll_directories = false;
    cases[2].script.set_default_dll_directories_result = 0;
    cases[3].script.advapi32_loads = false;
    cases[4].script.missing_export = "CryptGenRandom";
    for (Case &c : cases) {
        script = &c.script;
        CryptoApi api = {};
        EXPECT_EQ(LoadPlatformCryptoApi(kScriptedLoader, api), 0) << c.what;
        EXPECT_EQ(c.script.calls, c.calls) << c.what;
        if (c.empty) {
            EXPECT_TRUE(IsEmpty(api)) << c.what << ": slots bound";
        }
    }
    script = nullptr;
}

// ADVAPI32 is loaded from System32 only after the search is restricted, and
// every slot is bound from it.
TEST(PlatformCryptoApi, RestrictsTheSearchBeforeLoadingAdvapi32)
{
    Script sound;
    script = &sound;
    CryptoApi api = {};
    EXPECT_EQ(LoadPlatformCryptoApi(kScriptedLoader, api), 1);
    const std::vector<std::string> calls = {kFindKernel32,
                                            kLookUpSetDefault,
                                            kRestrict,
                                            kLoadAdvapi32,
                                            "GetProcAddress(advapi32, CryptAcquireContextW)",
                                            "GetProcAddress(advapi32, CryptGenKey)",
                                            "GetProcAddress(advapi32, CryptSetKeyParam)",
                                            "GetProcAddress(advapi32, CryptGenRandom)",
                                            "GetProcAddress(advapi32, CryptDestroyKey)",
                                            "GetProcAddress(advapi32, CryptReleaseContext)"};
    EXPECT_EQ(sound.calls, calls);
    HMODULE advapi32 = GetModuleHandleW(L"advapi32.dll");
    ASSERT_NE(advapi32, nullptr);
    FARPROC gen_random = nullptr;
    std::memcpy(static_cast<void *>(&gen_random), static_cast<const void *>(&api.CryptGenRandom), sizeof gen_random);
    EXPECT_EQ(gen_random, GetProcAddress(advapi32, "CryptGenRandom"));
    EXPECT_NE(api.GetLastError, nullptr);
    script = nullptr;
}

}  // namespace
