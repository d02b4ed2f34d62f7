#pragma once

// The eight bytes one run draws: all eight are filled by the random byte
// source, and the first four compose the number.
constexpr unsigned kRandomBlockSize = 8;

struct RandomBlock {
    unsigned char bytes[kRandomBlockSize];
};
