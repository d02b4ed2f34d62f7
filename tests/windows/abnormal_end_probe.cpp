// Ends abnormally in the way its argument names, to show from a batch file
// that every such end of a program hardened like the tool, and started as the
// tool is, has a negative status: abnormal_end_probe.exe HOW. Any other word
// (normal-end) returns 0, so that the process ends by ExitProcess as the
// tool's does. It first loads detach_marker.dll from its own folder, which
// shows whether the end ran DLL detach code; without it, it ends with 2.

#include <windows.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "abnormal_end.h"
#include "abnormal_end_cxx_runtime.h"
#include "process_start.h"

// msvcrt's runtime-error exit, which no header declares.
extern "C" void __cdecl _amsg_exit(int code);  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Writes count bytes into a buffer of eight; count comes from the caller at
// run time, so the compiler cannot see the overrun coming.
__attribute__((noinline)) void Overrun(const char *source, size_t count)
{
    char buffer[8];
    memcpy(buffer, source, count);
    // The buffer escapes, so the compiler must really write all of it.
    __asm__ volatile("" : : "r"(buffer) : "memory");
}

// The last word of the command line, which the start-up does not split: the
// probe takes one argument, a word without spaces or quotes.
const wchar_t *LastWord(wchar_t *line)
{
    size_t end = wcslen(line);
    while (end > 0 && line[end - 1] == L' ') {
        line[--end] = L'\0';
    }
    size_t start = end;
    while (start > 0 && line[start - 1] != L' ') {
        --start;
    }
    return line + start;
}

// Loads detach_marker.dll from the folder of this program, by full path, so
// that nothing is searched; returns false when it cannot.
bool LoadDetachMarker()
{
    wchar_t path[MAX_PATH + 32];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    while (length > 0 && path[length - 1] != L'\\') {
        --length;
    }
    wcscpy(path + length, L"detach_marker.dll");
    return LoadLibraryExW(path, nullptr, 0) != nullptr;
}

}  // namespace

int ProgramMain()
{
    if (!LoadDetachMarker()) {
        return 2;
    }
    const wchar_t *how = LastWord(GetCommandLineW());
    if (wcscmp(how, L"stack-overrun") == 0) {
        static const char kFill[64] = "overrun overrun overrun overrun overrun overrun overrun overrun";
        Overrun(kFill, 35 + wcslen(how));  // 48 bytes
    } else if (wcscmp(how, L"abort") == 0) {
        abort();
    } else if (wcscmp(how, L"access-violation") == 0) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the access violation asked for
    } else if (wcscmp(how, L"illegal-instruction") == 0) {
        __builtin_trap();
    } else if (wcscmp(how, L"integer-overflow") == 0) {
        RaiseException(STATUS_INTEGER_OVERFLOW, 0, 0, nullptr);
    } else if (wcscmp(how, L"datatype-misalignment") == 0) {
        RaiseException(STATUS_DATATYPE_MISALIGNMENT, 0, 0, nullptr);
    } else if (wcscmp(how, L"array-bounds-exceeded") == 0) {
        RaiseException(STATUS_ARRAY_BOUNDS_EXCEEDED, 0, 0, nullptr);
    } else if (wcscmp(how, L"float-stack-check") == 0) {
        RaiseException(STATUS_FLOAT_STACK_CHECK, 0, 0, nullptr);
    } else if (wcscmp(how, L"invalid-handle") == 0) {
        RaiseException(STATUS_INVALID_HANDLE, 0, 0, nullptr);
    } else if (wcscmp(how, L"amsg-exit") == 0) {
        _amsg_exit(31);  // the code MinGW-w64's start-up gives when it is entered twice
    } else if (wcscmp(how, L"terminate-without-fast-fail") == 0) {
        TerminateAbnormally();  // the way Windows 7, which has no fast fail, is ended
    } else {
        EndThroughCxxRuntime(how);  // terminate, pure-virtual-call
    }
    return 0;  // Reached only when nothing above ended the process.
}
