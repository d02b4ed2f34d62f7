#include "compose_number.h"

#include <cstdio>
#include <cstdlib>

// Scratch text for the digits; at most ten of its characters are ever used.
using DigitText = char[256];

std::uint32_t ComposeNumber(const RandomBlock &block)
{
    DigitText digits = {};
    for (unsigned i = 0; i < 4; ++i) {
        // The offset advances by two whatever snprintf wrote, so the third
        // digit of a byte from 100 to 255 is overwritten by the next byte.
        // It cannot fail: at most three digits go where at least 250 fit.
        const unsigned offset = 2 * i;
        (void)std::snprintf(digits + offset, sizeof digits - offset, "%02d", static_cast<int>(block.bytes[i]));
    }
    // Nine digits at most, so the value always fits in 32 bits.
    return static_cast<std::uint32_t>(std::strtoul(digits, nullptr, 10));
}
