#pragma once

#include <cerrno>

// How many interrupted calls one run retries in all: getrandom's, the
// fallback's wait and reads, and the writes of the number and of a failure's
// message together. Enough for any run that signals merely disturb, and a
// bound for one that something keeps interrupting (a tracer or a seccomp
// filter answering EINTR), so that the run ends instead of spinning.
struct InterruptionBudget {
    int retries_left = 100;
};

// Uses up one of the budget's retries after a call failed with errno; tells
// whether the call may be made again, which only an interruption allows.
inline bool MayRetry(InterruptionBudget &interruptions)
{
    if (errno != EINTR || interruptions.retries_left == 0) {
        return false;
    }
    --interruptions.retries_left;
    return true;
}
