/* The physical limit for the tool's work on Linux x86-64: no C library at
 * all. Its own _start, one getrandom, the number composed by the same rule
 * (each of bytes 0 to 2 keeps two digits, byte 3 all of its own), one write
 * and exit_group. No checks beyond the draw's, no layers, nothing else. */

static long Syscall3(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

enum { kGetrandom = 318, kWrite = 1, kExitGroup = 231 };

/* c(b) of the composition: a byte of three digits keeps its first two. */
static unsigned Pair(unsigned b) { return b < 100 ? b : b / 10; }

__attribute__((noreturn, used)) void FloorMain(void)
{
    unsigned char bytes[8];
    unsigned long number = 0;
    if (Syscall3(kGetrandom, (long)bytes, sizeof bytes, 0) == sizeof bytes) {
        const unsigned long scale = bytes[3] < 100 ? 100 : 1000;
        number = ((Pair(bytes[0]) * 100UL + Pair(bytes[1])) * 100UL + Pair(bytes[2])) * scale + bytes[3];
        char text[16];
        int at = sizeof text;
        text[--at] = '\n';
        do {
            text[--at] = (char)('0' + number % 10);
            number /= 10;
        } while (number != 0);
        Syscall3(kWrite, 1, (long)(text + at), (long)(sizeof text - (unsigned)at));
        Syscall3(kExitGroup, 0, 0, 0);
    }
    Syscall3(kExitGroup, 1, 0, 0);
    __builtin_unreachable();
}

/* The kernel enters here with the stack as it set it up; aligned for the call. */
__asm__(".globl _start\n"
        "_start:\n"
        "    xor %ebp, %ebp\n"
        "    and $-16, %rsp\n"
        "    call FloorMain\n");
