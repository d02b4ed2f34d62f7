#pragma once

// Ends the process at once, without unwinding or running handlers, with
// STATUS_STACK_BUFFER_OVERRUN: through a fast fail with the given FAST_FAIL_
// code where Windows has it, as MSVC's runtime does, else by TerminateProcess.
// The status is negative, so a batch file never reads it as a draw.
[[noreturn]] void EndProcessAbnormally(unsigned fast_fail_code);

// Ends the process at once with STATUS_STACK_BUFFER_OVERRUN by
// TerminateProcess: EndProcessAbnormally's way where Windows has no fast fail
// (Windows 7).
[[noreturn]] void TerminateAbnormally();
