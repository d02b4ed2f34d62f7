#pragma once

#include <cerrno>

// How many interrupted calls one run retries in all: getrandom's, the
// fallback's wait and reads, and the writes of the number and of a failure's
// message together. Enough for any run that signals merely disturb, and a
// bound for one that something keeps interrupting (a tracer or a seccomp
// filter answering EINTR), so that the run ends instead of spinning.
class InterruptionBudget {
public:
    // Uses up one retry after a call failed with errno; tells whether the
    // call may be made again, which only an interruption allows.
    bool MayRetry()
    {
        if (errno != EINTR || retries_left_ == 0) {
            return false;
        }
        --retries_left_;
        return true;
    }

private:
    int retries_left_ = 100;
};
