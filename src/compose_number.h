#pragma once

#include <cstdint>

#include "random_block.h"

// Formats bytes 0 to 3 of the block with "%02d" at character offsets 0, 2, 4
// and 6 of one text and returns that text read as an unsigned decimal number.
// Only byte 3 can keep a third digit, so the result has at most nine digits.
std::uint32_t ComposeNumber(const RandomBlock &block);
