#pragma once

#include <stddef.h>
#include <stdint.h>

#include "random_block.h"

// Formats bytes 0 to 3 of the block with "%02d" at character offsets 0, 2, 4
// and 6 of one text and returns that text read as an unsigned decimal number.
// Only byte 3 can keep a third digit, so the result has at most nine digits.
uint32_t ComposeNumber(const RandomBlock &block);

// Writes byte as "%02d" writes it (two or three digits) and a NUL at text,
// which has room for at least four characters. Each platform formats it with
// its own C library (format_byte_<platform>.cpp).
void FormatByte(char *text, size_t room, unsigned char byte);
