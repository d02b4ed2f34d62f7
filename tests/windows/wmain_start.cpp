// ProgramMain (process_start.h) for the test programs that take arguments and
// are built without MinGW-w64's runtime, which Debian has for x86-64 alone:
// msvcrt splits the command line, as MinGW-w64's console start-up has it do,
// and the program's wmain gets the words.

#include <stdio.h>
#include <wchar.h>

#include "process_start.h"

extern "C" {

// msvcrt's start-up information, of which the splitter reads one field.
struct StartupInfo {
    int new_mode;
};

// msvcrt's command line splitter, which no header declares: the words and the
// environment, without wildcard expansion; negative when it fails.
int __wgetmainargs(int *count, wchar_t ***words, wchar_t ***environment, int expand_wildcards, StartupInfo *info);  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// The program's body.
int wmain(int argument_count, wchar_t *arguments[]);

}  // extern "C"

int ProgramMain()
{
    int count = 0;
    wchar_t **words = nullptr;
    wchar_t **environment = nullptr;
    StartupInfo info = {0};
    if (__wgetmainargs(&count, &words, &environment, 0, &info) < 0) {
        return 2;
    }
    const int status = wmain(count, words);
    // Nothing flushes msvcrt's streams after ProgramMain, as exit() would.
    return fflush(nullptr) == 0 ? status : 1;
}
