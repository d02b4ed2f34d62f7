// FormatByte with the system's C runtime, msvcrt's _snprintf, so that the exe
// holds no printf of its own: MinGW-w64's snprintf is a static copy of its
// printf engine, which libstdc++'s headers choose for every C++ file. msvcrt
// has no snprintf; its _snprintf leaves out the NUL when the text fills the
// room exactly, which four characters of room always prevent here.
//
// The variadic function is called, not _vsnprintf: Debian's ARM64 Wine has
// ELF builtins that read a va_list the Linux way, and its _vsnprintf crashes
// when an ARM64 program calls it; its _snprintf reads the arguments rightly.

#include <stdio.h>

#include "compose_number.h"

void FormatByte(char *text, size_t room, unsigned char byte)
{
    // It cannot fail: three digits at most go where at least four characters fit.
    (void)_snprintf(text, room, "%02d", static_cast<int>(byte));
}
