#pragma once

#include "crypto_api.h"

// The loader calls LoadPlatformCryptoApi makes, one slot per call, so that
// tests can pass a scripted table and the tool passes the platform's own.
// Each slot has the signature and meaning of the KERNEL32 function it is named after.
struct LoaderApi {
    HMODULE(WINAPI *GetModuleHandleW)(LPCWSTR name);
    FARPROC(WINAPI *GetProcAddress)(HMODULE module, LPCSTR name);
    HMODULE(WINAPI *LoadLibraryExW)(LPCWSTR name, HANDLE file, DWORD flags);
};

// Returns the table of KERNEL32's own loader calls.
LoaderApi PlatformLoaderApi();

// Restricts every later DLL search of the process to System32, through
// SetDefaultDllDirectories looked up in the loaded KERNEL32, then fills the
// table with ADVAPI32's CryptoAPI, loaded from System32, and KERNEL32's
// GetLastError; returns 1, or 0 when any of it fails and nothing may be drawn.
// Where SetDefaultDllDirectories is missing or fails, nothing is loaded and
// the table is left as it was.
int LoadPlatformCryptoApi(const LoaderApi &loader, CryptoApi &api);
