/* Holds a file open with share mode 0, so that no one else can open it, not
 * even to read or run it, until a release file appears or a time runs out:
 *   hold_locked.exe FILE RELEASE-FILE SECONDS
 * Prints "locked" once the file is held; exits 0 when released, 1 when the
 * file could not be opened, 2 on bad arguments, 3 when the time ran out. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int wmain(int argument_count, wchar_t *arguments[])
{
    if (argument_count != 4) {
        return 2;
    }
    const HANDLE held = CreateFileW(arguments[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        printf("cannot open: error %lu\n", GetLastError());
        return 1;
    }
    printf("locked\n");
    fflush(NULL);
    const long tenths = 10 * wcstol(arguments[3], NULL, 10);
    for (long waited = 0; waited < tenths; ++waited) {
        if (GetFileAttributesW(arguments[2]) != INVALID_FILE_ATTRIBUTES) {
            CloseHandle(held);
            return 0;
        }
        Sleep(100);
    }
    CloseHandle(held);
    return 3;
}
