/* A library for LD_PRELOAD whose getrandom fills the buffer with 42 and then
 * zeros, so that a program that runs it prints 42000000: the control that
 * shows a dynamically linked program falls to it. */
#include <string.h>
#include <sys/types.h>

ssize_t getrandom(void *buffer, size_t length, unsigned int flags);

ssize_t getrandom(void *buffer, size_t length, unsigned int flags)
{
    (void)flags;
    memset(buffer, 0, length);
    if (length > 0)
        *(unsigned char *)buffer = 42;
    return (ssize_t)length;
}
