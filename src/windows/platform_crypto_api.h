#pragma once

#include "crypto_api.h"

// Restricts every later DLL search of the process to System32, then fills the
// table with ADVAPI32's CryptoAPI, loaded from System32, and KERNEL32's
// GetLastError; returns 1, or 0 when any of it fails and nothing may be drawn.
int LoadPlatformCryptoApi(CryptoApi &api);
