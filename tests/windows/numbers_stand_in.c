/* A stand-in for randexit.exe that ends with chosen numbers, one a run:
 *   numbers_stand_in.exe
 * Each run ends with the next line of numbers.txt, the file beside it, and
 * appends that line to runs.txt there, whose line count says which line the
 * next run takes. A run past the last line ends with -1, as a failed draw
 * does; one that cannot read or write its files ends with -2. */
#include <windows.h>

#include <wchar.h>

enum { kCapacity = 1 << 16 };

static char numbers[kCapacity];
static char runs[kCapacity];

/* Reads the file at path into buffer; the number of bytes read, 0 for a file
 * that does not exist, or -1 when it cannot be read whole. */
static long ReadWhole(const wchar_t *path, char *buffer)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    }
    DWORD got = 0;
    const BOOL read = ReadFile(file, buffer, kCapacity - 1, &got, NULL);
    CloseHandle(file);
    return read && got < kCapacity - 1 ? (long)got : -1;
}

/* Puts the path of the file named name, beside this program, in path. */
static int PathBeside(const wchar_t *name, wchar_t *path, DWORD capacity)
{
    const DWORD length = GetModuleFileNameW(NULL, path, capacity);
    if (length == 0 || length >= capacity) {
        return 0;
    }
    wchar_t *slash = path + length;
    while (slash > path && slash[-1] != L'\\') {
        --slash;
    }
    if ((size_t)(slash - path) + wcslen(name) >= capacity) {
        return 0;
    }
    wcscpy(slash, name);
    return 1;
}

int wmain(int argument_count, wchar_t *arguments[])
{
    (void)argument_count;
    (void)arguments;
    wchar_t numbers_path[MAX_PATH];
    wchar_t runs_path[MAX_PATH];
    if (!PathBeside(L"numbers.txt", numbers_path, MAX_PATH) || !PathBeside(L"runs.txt", runs_path, MAX_PATH)) {
        return -2;
    }
    const long numbers_size = ReadWhole(numbers_path, numbers);
    const long runs_size = ReadWhole(runs_path, runs);
    if (numbers_size < 0 || runs_size < 0) {
        return -2;
    }
    long done = 0;
    for (long i = 0; i < runs_size; ++i) {
        done += runs[i] == '\n';
    }
    /* The line this run takes. */
    long start = 0;
    for (long line = 0; line < done && start < numbers_size; ++start) {
        line += numbers[start] == '\n';
    }
    long end = start;
    while (end < numbers_size && numbers[end] != '\n') {
        ++end;
    }
    if (start >= numbers_size || end >= numbers_size) {
        return -1;
    }
    const HANDLE log = CreateFileW(runs_path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    const DWORD length = (DWORD)(end + 1 - start);
    const BOOL logged = log != INVALID_HANDLE_VALUE && WriteFile(log, numbers + start, length, &written, NULL) && written == length;
    if (log != INVALID_HANDLE_VALUE && !CloseHandle(log)) {
        return -2;
    }
    if (!logged) {
        return -2;
    }
    long value = 0;
    int negative = numbers[start] == '-';
    for (long i = start + negative; i < end && numbers[i] >= '0' && numbers[i] <= '9'; ++i) {
        value = value * 10 + (numbers[i] - '0');
    }
    return (int)(negative ? -value : value);
}
