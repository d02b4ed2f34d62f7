#pragma once

#include <cstdint>

#include "crypto_api.h"

// Draws a block through the given CryptoAPI table and stores the number
// composed from it; returns 1, or 0 when the draw failed and nothing was composed.
int DrawNumber(const CryptoApi &api, std::uint32_t &number);
