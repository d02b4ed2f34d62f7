#!/usr/bin/python3
"""Prints how far `number % N` strays from uniform, exactly, for each N given:

  modulo_bias.py N...

The number is composed from four random bytes: each byte's "%02d" text is
written two characters after the last one's start, so bytes 0 to 2 keep only
their first two characters and byte 3 keeps all of its own. The number is then
((P0 * 100 + P1) * 100 + P2) * 10^L + B3, where Pi is the value of byte i's
first two characters and L is byte 3's digit count, 2 below 100 and 3 from
100 up. The bytes are independent, so the distribution of the remainder is the
cyclic convolution of one distribution a term, counted over all 2^32 byte
values exactly, in integers.

For each N it prints the largest relative deviation of a remainder's
probability from 1/N, in per cent, to six decimals.
"""

import sys
from collections import Counter
from fractions import Fraction

BYTE_VALUES = range(256)


def leading_pair(byte):
    """The value of the first two characters of byte's "%02d" text."""
    return int(f"{byte:02d}"[:2])


def convolve(first, second, n):
    """The distribution of (a + b) % n for independent a and b, as counts."""
    result = Counter()
    for a, count_a in first.items():
        for b, count_b in second.items():
            result[(a + b) % n] += count_a * count_b
    return result


def remainder_counts(n):
    """How many of the 2^32 byte values give each remainder of the number modulo n."""
    pairs = Counter(leading_pair(byte) for byte in BYTE_VALUES)
    total = Counter()
    for digits in (2, 3):
        counts = Counter(byte % n for byte in BYTE_VALUES if (byte >= 100) == (digits == 3))
        for scale in (10 ** digits, 10 ** (digits + 2), 10 ** (digits + 4)):
            term = Counter()
            for pair, count in pairs.items():
                term[pair * scale % n] += count
            counts = convolve(counts, term, n)
        total.update(counts)
    assert sum(total.values()) == 2 ** 32
    return total


def worst_deviation(n):
    """The largest |P(remainder) * n - 1| over the n remainders, as a Fraction."""
    counts = remainder_counts(n)
    return max(abs(Fraction(counts.get(r, 0) * n, 2 ** 32) - 1) for r in range(n))


def main(arguments):
    if not arguments or not all(a.isdigit() and int(a) >= 2 for a in arguments):
        sys.exit("usage: modulo_bias.py N... (each N a whole number from 2 up)")
    for argument in arguments:
        n = int(argument)
        print(f"N={n}: {float(worst_deviation(n)) * 100:.6f} %")


if __name__ == "__main__":
    main(sys.argv[1:])
