#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "random_block.h"

// Pearson's chi-square over 1024 blocks drawn by draw (8192 bytes): once over
// the 256 byte values of all positions (255 degrees of freedom), and once per
// byte position over 32 bins of eight values (31 degrees of freedom), which
// catches a source that leaves a position fixed. Each bound is the upper 1e-7
// quantile by the Wilson-Hilferty approximation (about 390 and 91), so with
// nine checks a sound generator fails by chance with odds below 1e-6.
inline void ExpectUniformByChiSquare(const std::function<bool(RandomBlock &)> &draw)
{
    constexpr int kDraws = 1024;
    constexpr double kZ = 5.199338;  // Upper 1e-7 point of the standard normal.
    const auto bound = [](double k) {
        const double a = 2.0 / (9.0 * k);
        return k * std::pow(1.0 - a + (kZ * std::sqrt(a)), 3.0);
    };
    const auto chi_square = [](const double *counts, int bins, double expected) {
        double sum = 0;
        for (int i = 0; i < bins; ++i) {
            sum += (counts[i] - expected) * (counts[i] - expected) / expected;
        }
        return sum;
    };

    double counts[256] = {};
    double by_position[kRandomBlockSize][32] = {};
    for (int i = 0; i < kDraws; ++i) {
        RandomBlock block;
        ASSERT_TRUE(draw(block)) << "draw " << i;
        for (unsigned j = 0; j < kRandomBlockSize; ++j) {
            counts[block.bytes[j]] += 1;
            by_position[j][block.bytes[j] / 8] += 1;
        }
    }

    EXPECT_LT(chi_square(counts, 256, kDraws * kRandomBlockSize / 256.0), bound(255)) << "over all positions";
    for (unsigned j = 0; j < kRandomBlockSize; ++j) {
        EXPECT_LT(chi_square(by_position[j], 32, kDraws / 32.0), bound(31)) << "byte position " << j;
    }
}
