// Runs PROGRAM WORD as its debugger and prints what Windows (or Wine) tells a
// debugger of how it ends, which the exit status alone cannot say: each
// exception but the loader's first breakpoint, as
//   exception CODE chance first|second flags FLAGS parameters P...
// in hex, and then
//   exit STATUS
// A fast fail is an exception that no handler sees: a debugger gets it once,
// as a second chance, non-continuable, with the FAST_FAIL_ code as its one
// parameter; TerminateProcess raises none.
//   fast_fail_watch.exe PROGRAM WORD

#include <windows.h>

#include <inttypes.h>
#include <stdio.h>
#include <wchar.h>

namespace {

// Room for the command line: two paths of the test's work folder and a word.
constexpr size_t kCommandLength = 2048;

// Writes "PROGRAM" WORD into command; false when it does not fit.
bool ComposeCommand(const wchar_t *program, const wchar_t *word, wchar_t (&command)[kCommandLength])
{
    const size_t program_length = wcslen(program);
    const size_t word_length = wcslen(word);
    if (program_length + word_length + 4 > kCommandLength) {
        return false;
    }
    command[0] = L'"';
    wcscpy(command + 1, program);
    command[program_length + 1] = L'"';
    command[program_length + 2] = L' ';
    wcscpy(command + program_length + 3, word);
    return true;
}

}  // namespace

extern "C" int wmain(int argument_count, wchar_t *arguments[])
{
    if (argument_count != 3) {
        puts("usage: fast_fail_watch.exe PROGRAM WORD");
        return 2;
    }
    static wchar_t command[kCommandLength];
    if (!ComposeCommand(arguments[1], arguments[2], command)) {
        puts("the command line is too long");
        return 2;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
        printf("cannot start the program: error %lu\n", GetLastError());
        return 2;
    }
    bool loader_breakpoint = true;
    for (;;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, INFINITE)) {
            printf("cannot wait for the program: error %lu\n", GetLastError());
            return 2;
        }
        DWORD reply = DBG_CONTINUE;
        if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            const EXCEPTION_RECORD &record = event.u.Exception.ExceptionRecord;
            if (loader_breakpoint && record.ExceptionCode == EXCEPTION_BREAKPOINT) {
                // Windows stops every program it starts for a debugger once, in the loader.
                loader_breakpoint = false;
            } else {
                printf("exception %08lx chance %s flags %lx parameters", record.ExceptionCode,
                       event.u.Exception.dwFirstChance != 0 ? "first" : "second", record.ExceptionFlags);
                const DWORD count = record.NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? record.NumberParameters
                                                                                            : EXCEPTION_MAXIMUM_PARAMETERS;
                for (DWORD i = 0; i < count; ++i) {
                    printf(i + 1 < count ? " %" PRIxPTR : " %" PRIxPTR "\n", record.ExceptionInformation[i]);
                }
                if (count == 0) {
                    puts(" none");
                }
                // The program's own handlers, if any, see it as without a debugger.
                reply = DBG_EXCEPTION_NOT_HANDLED;
            }
        } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            printf("exit %08lx\n", event.u.ExitProcess.dwExitCode);
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            return 0;
        } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
            CloseHandle(event.u.CreateProcessInfo.hFile);
        } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
            CloseHandle(event.u.LoadDll.hFile);
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
    }
}
