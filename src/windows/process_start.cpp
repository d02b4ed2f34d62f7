// The process entry point of our own, in place of MinGW-w64's console
// start-up, which the programs built on it are linked without (-nostartfiles).
//
// That start-up sets a top-level exception filter that resumes, as if nothing
// had happened, STATUS_DATATYPE_MISALIGNMENT, STATUS_ARRAY_BOUNDS_EXCEEDED,
// STATUS_FLOAT_STACK_CHECK, STATUS_INTEGER_OVERFLOW and STATUS_INVALID_HANDLE:
// a program that raised one of them went on to return a number. Here nothing
// stands between an exception that nothing handles and Windows, which ends the
// process with the exception's code, negative for every warning and error.
//
// Of that start-up's work only the constructors are still needed: they seed
// the stack protector's guard. The tool reads no arguments and no environment
// and has no floating point; the link refuses pseudo-relocations
// (--disable-runtime-pseudo-reloc), since nothing here would apply them.

#include "process_start.h"

#include <windows.h>

extern "C" {

// Runs the constructors, once (constructors.cpp for the tool, MinGW-w64's
// gccmain.o of libmingw32 for a program that links libraries built without
// Control Flow Guard).
void __main();  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// Registers nothing and says so: the process ends by ExitProcess straight
// after ProgramMain, so nothing would run a function registered here. The
// console start-up defines atexit, not msvcrt, whose export of that name is
// not a function to call.
int atexit(void (* /*function*/)())
{
    return -1;
}

}  // extern "C"

// The entry point Windows calls (--entry=ProcessStart); it never returns.
// Not protected: the guard is seeded while it runs.
extern "C" [[noreturn]] __attribute__((no_stack_protector)) void ProcessStart()
{
    __main();
    ExitProcess(static_cast<UINT>(ProgramMain()));
}
