// Overruns a stack buffer on purpose, so that the stack protector fires: the
// process must end with a negative status, never one that reads as a number.

#include <cstdio>
#include <cstring>

namespace {

// Writes count bytes into a buffer of eight; count comes from the caller at
// run time, so the compiler cannot see the overrun coming.
__attribute__((noinline)) void Overrun(const char *source, std::size_t count)
{
    char buffer[8];
    std::memcpy(buffer, source, count);
    std::printf("%c\n", buffer[0]);  // Keeps the buffer, and so the overrun, alive.
}

}  // namespace

int main(int argument_count, char ** /*arguments*/)
{
    static const char kFill[64] = "overrun overrun overrun overrun overrun overrun overrun overrun";
    // 48 bytes with no arguments; the argument count keeps the length opaque.
    Overrun(kFill, 40 + 8 * static_cast<std::size_t>(argument_count));
    return 0;  // Reached only if the protector did not fire.
}
