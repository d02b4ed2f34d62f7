#include "entropy_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/random.h>)
#include <sys/random.h>  // getentropy on glibc and musl; macOS and the BSDs have it in <unistd.h>.
#endif

namespace {

// getentropy refuses requests longer than this.
constexpr std::size_t kGetentropyMax = 256;

// Linux's RNDGETENTCNT (<linux/random.h>, which the musl headers leave out):
// the entropy count, which only the kernel's random devices report.
constexpr unsigned long kRandomDeviceEntropyCount = _IOR('R', 0x00, int);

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

}  // namespace

int ReadRandomDevice(const char *path, unsigned char *buffer, std::size_t length)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return 0;
    }
    // Whatever is planted at the device's path (a regular file, a pipe, a
    // tty, /dev/zero) is not the kernel's generator: only a character device
    // that reports an entropy count is. Elsewhere than on Linux nothing
    // answers that request, and getentropy never sends a run here.
    struct stat status = {};
    if (fstat(fd, &status) != 0) {
        CloseKeepingErrno(fd);
        return 0;
    }
    int entropy_count = 0;
    if (!S_ISCHR(status.st_mode) || RequestWith(ioctl, fd, kRandomDeviceEntropyCount, &entropy_count) != 0) {
        close(fd);
        errno = ENODEV;
        return 0;
    }
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t got = read(fd, buffer + filled, length - filled);
        if (got < 0 && errno == EINTR) {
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

int ReadKernelEntropy(unsigned char *buffer, std::size_t length)
{
    std::size_t filled = 0;
    while (filled < length) {
        const std::size_t chunk = length - filled < kGetentropyMax ? length - filled : kGetentropyMax;
        // glibc's and musl's getentropy retry EINTR themselves, and the BSDs'
        // and macOS's manuals list no EINTR, so any failure but these two is final.
        if (getentropy(buffer + filled, chunk) != 0) {
            // ENOSYS: a kernel older than getrandom (Linux before 3.17).
            // EPERM: a seccomp filter that denies getrandom, as some
            // container runtimes install.
            if (errno == ENOSYS || errno == EPERM) {
                return ReadRandomDevice("/dev/urandom", buffer + filled, length - filled);
            }
            return 0;
        }
        filled += chunk;
    }
    return 1;
}
