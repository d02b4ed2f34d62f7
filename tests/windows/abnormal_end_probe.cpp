// Ends abnormally in the way its argument names, to show from a batch file
// that every such end of a program hardened like the tool has a negative
// status: abnormal_end_probe.exe HOW.

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

namespace {

// Writes count bytes into a buffer of eight; count comes from the caller at
// run time, so the compiler cannot see the overrun coming.
__attribute__((noinline)) void Overrun(const char *source, std::size_t count)
{
    char buffer[8];
    std::memcpy(buffer, source, count);
    // The buffer escapes, so the compiler must really write all of it.
    __asm__ volatile("" : : "r"(buffer) : "memory");
}

struct Base;
void CallVirtual(Base *base);

// Calls its pure virtual function while it is being constructed.
struct Base {
    Base() { CallVirtual(this); }
    virtual ~Base() = default;
    Base(const Base &) = delete;
    Base &operator=(const Base &) = delete;
    virtual void Run() = 0;
};

// The undefined call is the point: it is how a pure virtual call happens.
__attribute__((noinline)) void CallVirtual(Base *base) { base->Run(); }  // NOLINT(clang-analyzer-cplusplus.PureVirtualCall)

struct Derived : Base {
    void Run() override {}
};

}  // namespace

int wmain(int argument_count, wchar_t *arguments[])
{
    const wchar_t *how = argument_count > 1 ? arguments[1] : L"";
    if (std::wcscmp(how, L"stack-overrun") == 0) {
        static const char kFill[64] = "overrun overrun overrun overrun overrun overrun overrun overrun";
        Overrun(kFill, 40 + (4 * static_cast<std::size_t>(argument_count)));  // 48 bytes
    } else if (std::wcscmp(how, L"abort") == 0) {
        std::abort();
    } else if (std::wcscmp(how, L"terminate") == 0) {
        std::terminate();
    } else if (std::wcscmp(how, L"pure-virtual-call") == 0) {
        const Derived derived;
        (void)derived;
    } else if (std::wcscmp(how, L"access-violation") == 0) {
        volatile int *nowhere = nullptr;
        *nowhere = argument_count;  // NOLINT(clang-analyzer-core.NullDereference): the access violation asked for
    } else if (std::wcscmp(how, L"illegal-instruction") == 0) {
        __builtin_trap();
    }
    return 0;  // Reached only when nothing above ended the process.
}
