#pragma once

// On Windows the CryptoAPI surface is the platform's own.
#include <windows.h>
#include <wincrypt.h>
