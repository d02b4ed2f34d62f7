#pragma once

#include "crypto_api.h"
#include "random_block.h"

// Fills the block with eight random bytes inside one CryptoAPI session of its
// own (verify context, RC4 session key in ECB mode, the draw, the bytes set as
// the key's IV) and returns 1; returns 0 when any call fails, and the block is
// then not to be read. Every handle obtained is given back on every path.
int FetchRandomBytes(const CryptoApi &api, RandomBlock &block);
