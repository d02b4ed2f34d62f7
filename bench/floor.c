/* The least a program can do for the tool's work on Linux: draw eight bytes,
 * compose the number the same way, print it. No checks, no layers. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif

int main(void)
{
    unsigned char bytes[8];
    char digits[256];
    if (getentropy(bytes, sizeof bytes) != 0)
        return 1;
    for (int i = 0; i < 4; i++)
        snprintf(digits + 2 * i, sizeof digits - 2 * i, "%02d", bytes[i]);
    printf("%lu\n", strtoul(digits, NULL, 10));
    return 0;
}
