// The constructor runner of the tool, in place of MinGW-w64's (gccmain.o of
// libmingw32), whose calls Control Flow Guard does not check. Here each call
// is checked: every constructor of the tool is a function of its own, which
// the linker lists among the guard's valid targets. A program that links a
// library built without the guard, libstdc++ for one, keeps MinGW-w64's: lld
// lists no function that such a library names only in its .ctors, so a
// checked call to it would end the process.

extern "C" {

// The names below are MinGW-w64's and lld's.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

using Constructor = void (*)();

// The .ctors list, which lld lays out for a MinGW link: -1, the
// constructors, then a null pointer.
extern Constructor __CTOR_LIST__[];

// Runs the constructors of the .ctors list, from the last to the first, once,
// as MinGW-w64's does, and registers no destructor, since nothing runs after
// ProgramMain (process_start.h). Not protected: the guard is seeded among
// these constructors.
__attribute__((no_stack_protector)) void __main()
{
    static bool ran = false;
    if (ran) {
        return;
    }
    ran = true;
    unsigned count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) {
        ++count;
    }
    for (unsigned i = count; i >= 1; --i) {
        __CTOR_LIST__[i]();
    }
}

// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

}  // extern "C"
