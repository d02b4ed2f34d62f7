#include "entropy_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Linux's RNDGETENTCNT (<linux/random.h>, which the musl headers leave out):
// the entropy count, which only the kernel's random devices report.
constexpr unsigned long kRandomDeviceEntropyCount = _IOR('R', 0x00, int);

// The kernel's random devices: character devices of the memory major, 1:8 for
// /dev/random and 1:9 for /dev/urandom, whatever path they are reached by.
constexpr unsigned kMemoryDevicesMajor = 1;
constexpr unsigned kRandomMinor = 8;
constexpr unsigned kUrandomMinor = 9;

// Makes the ioctl request with the request number in the type the C library
// declares for it (glibc's is unsigned long, musl's int); returns ioctl's result.
template <typename Request>
int RequestWith(int (*call)(int, Request, ...), int fd, unsigned long request, int *value)
{
    return call(fd, static_cast<Request>(request), value);
}

// Closes fd, keeping the errno of the failure that made the caller give up.
void CloseKeepingErrno(int fd)
{
    const int saved = errno;
    close(fd);
    errno = saved;
}

// Opens path and returns its descriptor when it is the kernel's random device
// of one of the two minors given; returns -1 with errno, ENODEV for anything
// else planted at the path (a regular file, a pipe, a tty, /dev/zero). The
// ioctl alone would let a file system in user space through; the device
// number keeps out every device but the kernel's, though a tracer or a
// seccomp supervisor that forges fstat's answer is not kept out
// (docs/threat-model.md). The open does not block: a FIFO or a serial line
// planted there would wait for a writer or a carrier, and the kernel's
// random devices never block it (nor a read of /dev/urandom; /dev/random is
// only polled).
int OpenKernelDevice(const char *path, unsigned minor_number, unsigned other_minor_number)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat status = {};
    if (fstat(fd, &status) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    int entropy_count = 0;
    if (!S_ISCHR(status.st_mode) || RequestWith(ioctl, fd, kRandomDeviceEntropyCount, &entropy_count) != 0 ||
        major(status.st_rdev) != kMemoryDevicesMajor ||
        (minor(status.st_rdev) != minor_number && minor(status.st_rdev) != other_minor_number)) {
        close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd;
}

// Waits, with no time limit, until /dev/random polls readable, as libsodium
// does before its first read of /dev/urandom, which before getrandom (Linux
// 3.17) gave unseeded output early in boot. Since Linux 5.6 /dev/random polls
// readable once the pool is seeded, the wait getrandom itself makes; before
// 5.6, and so on every kernel without getrandom, it polls readable while the
// kernel's entropy estimate is above its wake-up threshold, which a seeded
// pool is but for a moment of heavy draining. Returns 1, or 0 with errno
// saying why.
int WaitUntilPoolSeeded(InterruptionBudget &interruptions)
{
    // /dev/zero polls readable too, so the wait counts only on the real device.
    const int fd = OpenKernelDevice("/dev/random", kRandomMinor, kRandomMinor);
    if (fd < 0) {
        return 0;
    }
    struct pollfd readable = {fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&readable, 1, -1);
        if (ready > 0 && (readable.revents & POLLIN) != 0) {
            break;
        }
        if (ready < 0 && MayRetry(interruptions)) {
            continue;
        }
        if (ready >= 0) {
            errno = EIO;  // An error or hang-up on the device, which the kernel's never reports.
        }
        CloseKeepingErrno(fd);
        return 0;
    }
    close(fd);
    return 1;
}

// ReadRandomDevice within the interruptions left to the run it belongs to.
int ReadRandomDeviceWithin(const char *path, unsigned char *buffer, std::size_t length,
                           InterruptionBudget &interruptions)
{
    const int fd = OpenKernelDevice(path, kUrandomMinor, kRandomMinor);
    if (fd < 0) {
        return 0;
    }
    if (!WaitUntilPoolSeeded(interruptions)) {
        CloseKeepingErrno(fd);
        return 0;
    }
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t got = read(fd, buffer + filled, length - filled);
        if (got < 0 && MayRetry(interruptions)) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO;  // The device ended, which a generator never does.
            }
            CloseKeepingErrno(fd);
            return 0;
        }
        filled += static_cast<std::size_t>(got);
    }
    // The descriptor is closed before the caller writes anything, so it can
    // never stand in for a standard stream that the caller was given closed.
    close(fd);
    return 1;
}

}  // namespace

int ReadRandomDevice(const char *path, unsigned char *buffer, std::size_t length)
{
    InterruptionBudget interruptions;
    return ReadRandomDeviceWithin(path, buffer, length, interruptions);
}

int ReadKernelEntropy(unsigned char *buffer, std::size_t length, InterruptionBudget &interruptions)
{
    // getrandom is called here, not through the C library's getentropy,
    // whose loops retry an interruption without end and spin on a result of 0.
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t got = getrandom(buffer + filled, length - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) {
            errno = EIO;  // Nothing for a request of one byte or more: the generator is broken.
            return 0;
        }
        if (MayRetry(interruptions)) {
            continue;
        }
        // ENOSYS: a kernel older than getrandom (Linux before 3.17).
        // EPERM: a seccomp filter that denies getrandom, as some container
        // runtimes install.
        if (errno == ENOSYS || errno == EPERM) {
            return ReadRandomDeviceWithin("/dev/urandom", buffer + filled, length - filled, interruptions);
        }
        return 0;
    }
    return 1;
}
