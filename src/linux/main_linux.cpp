// The tool on Linux, where an exit status keeps only 8 bits: the number goes
// to standard output as one line and the exit status says whether it got there.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "compose_number.h"
#include "entropy_linux.h"
#include "interruption_budget_linux.h"
#include "random_block.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

// Writes all of the text to fd, going on after short writes and retrying
// interrupted ones within the run's budget; returns 1, or 0 with errno
// saying why (EIO for a write that took nothing, which sets no errno and
// would only be made again the same way).
int WriteAll(int fd, const char *text, std::size_t length, InterruptionBudget &interruptions)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && MayRetry(interruptions)) {
            continue;
        }
        if (written == 0) {
            errno = EIO;
        }
        if (written <= 0) {
            return 0;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return 1;
}

// Writes "randexit: WHAT" to standard error, with the system's words for
// error when it is non-zero, as one line.
void ReportFailure(const char *what, int error, InterruptionBudget &interruptions)
{
    char line[256];
    const int length = error != 0 ? std::snprintf(line, sizeof line, "randexit: %s: %s\n", what, std::strerror(error))
                                  : std::snprintf(line, sizeof line, "randexit: %s\n", what);
    if (length > 0) {
        const std::size_t size = static_cast<std::size_t>(length) < sizeof line ? static_cast<std::size_t>(length)
                                                                               : sizeof line - 1;
        WriteAll(STDERR_FILENO, line, size, interruptions);  // Nothing is left to tell if this fails.
    }
}

}  // namespace

// Arguments and environment are deliberately not taken.
int main()
{
    errno = 0;
    InterruptionBudget interruptions;
    RandomBlock block = {};
    if (!ReadKernelEntropy(block.bytes, sizeof block.bytes, interruptions)) {
        ReportFailure("cannot draw random bytes from the system generator", errno, interruptions);
        return kExitFailure;
    }

    char line[16];
    const int length = std::snprintf(line, sizeof line, "%" PRIu32 "\n", ComposeNumber(block));
    // close() reports errors that a file system defers past write(); after
    // EINTR the descriptor is gone on Linux and the data was already written,
    // so it is success and never retried (musl's close says so itself,
    // glibc's passes EINTR on).
    if (length <= 0 || !WriteAll(STDOUT_FILENO, line, static_cast<std::size_t>(length), interruptions) ||
        (close(STDOUT_FILENO) != 0 && errno != EINTR)) {
        ReportFailure("cannot write the number to standard output", errno, interruptions);
        return kExitFailure;
    }
    return kExitSuccess;
}
