#pragma once

#include <cstddef>

// Fills the buffer from the kernel's generator with getentropy, falling back to
// /dev/urandom only when getentropy fails with ENOSYS (a kernel without
// getrandom) or EPERM (a seccomp filter that denies it); returns 1, or 0 with
// errno saying why, for those two when the device fails too and for every
// other error at once. There is no weaker fallback.
int ReadKernelEntropy(unsigned char *buffer, std::size_t length);

// Fills the buffer from the random device at path, refusing (ENODEV) anything
// that is not the kernel's random device: a character device that reports
// its entropy count (Linux's RNDGETENTCNT); returns 1, or 0 with errno saying why.
int ReadRandomDevice(const char *path, unsigned char *buffer, std::size_t length);
