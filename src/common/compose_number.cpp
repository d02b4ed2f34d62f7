#include "compose_number.h"

#include <stdlib.h>

// Scratch text for the digits; at most ten of its characters are ever used.
using DigitText = char[256];

uint32_t ComposeNumber(const RandomBlock &block)
{
    DigitText digits = {};
    for (unsigned i = 0; i < 4; ++i) {
        // The offset advances by two whatever was written, so the third
        // digit of a byte from 100 to 255 is overwritten by the next byte.
        // At most three digits and a NUL go where at least 250 characters fit.
        const unsigned offset = 2 * i;
        FormatByte(digits + offset, sizeof digits - offset, block.bytes[i]);
    }
    // Nine digits at most, so the value always fits in 32 bits.
    return static_cast<uint32_t>(strtoul(digits, nullptr, 10));
}
