// FormatByte with the C library's snprintf, which always ends its text with
// a NUL when it has room for one.

#include <stdio.h>

#include "compose_number.h"

void FormatByte(char *text, size_t room, unsigned char byte)
{
    // It cannot fail: three digits at most go where at least four characters fit.
    (void)snprintf(text, room, "%02d", static_cast<int>(byte));
}
