#pragma once

#include <cstddef>

// Fills the buffer from the kernel's generator with getentropy, falling back to
// /dev/urandom only when the kernel has no getrandom (ENOSYS); returns 1, or 0
// with errno saying why. There is no weaker fallback.
int ReadKernelEntropy(unsigned char *buffer, std::size_t length);

// Fills the buffer from the random device at path, refusing anything that is
// not a character device; returns 1, or 0 with errno saying why.
int ReadRandomDevice(const char *path, unsigned char *buffer, std::size_t length);
