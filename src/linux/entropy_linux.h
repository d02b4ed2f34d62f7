#pragma once

#include <cstddef>

#include "interruption_budget_linux.h"

// Fills the buffer from the kernel's generator with getrandom, falling back to
// /dev/urandom (ReadRandomDevice) only when getrandom fails with ENOSYS (a
// kernel without it) or EPERM (a seccomp filter that denies it); returns 1, or
// 0 with errno saying why: for every other error, for a result of 0, and once
// the run's interruptions are used up. There is no weaker fallback.
int ReadKernelEntropy(unsigned char *buffer, std::size_t length, InterruptionBudget &interruptions);

// Fills the buffer from the random device at path, refusing (ENODEV) anything
// that is not the kernel's random device: a character device that answers
// RNDGETENTCNT and whose number is 1:9 (/dev/urandom) or 1:8 (/dev/random).
// Before the first read it waits until /dev/random, checked the same way as
// 1:8, polls readable, which it does once the kernel's pool is seeded (before
// Linux 5.6: while the kernel's entropy estimate is above its wake-up
// threshold); this wait has no time limit. Interruptions are retried within a
// budget of its own. Returns 1, or 0 with errno saying why.
int ReadRandomDevice(const char *path, unsigned char *buffer, std::size_t length);
