// The abnormal-end probe's ends through the C++ runtime, for a probe that
// links libstdc++ (x86-64): std::terminate, and a pure virtual call, which
// libstdc++ ends through std::terminate too.

#include "abnormal_end_cxx_runtime.h"

#include <wchar.h>

#include <exception>

namespace {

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

void EndThroughCxxRuntime(const wchar_t *how)
{
    if (wcscmp(how, L"terminate") == 0) {
        std::terminate();
    }
    if (wcscmp(how, L"pure-virtual-call") == 0) {
        const Derived derived;
        (void)derived;
    }
}
