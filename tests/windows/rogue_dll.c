/* A stand-in for a DLL that an attacker plants beside randexit.exe, built once
 * for each name the tool must never load from its own folder. Loaded, it
 * leaves a marker file beside itself (ROGUE_MARKER, its own name plus ".ran",
 * spelt as the build gave it, whatever case the loader asked for) and ends the
 * process with status 77, which a batch file would read as a valid draw. It
 * imports KERNEL32 alone and has no C runtime. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR path[MAX_PATH + 32];
        DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        while (length > 0 && path[length - 1] != L'\\') {
            --length;
        }
        if (length > 0 && length < MAX_PATH) {
            lstrcpyW(path + length, ROGUE_MARKER);
            const HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
            if (marker != INVALID_HANDLE_VALUE) {
                CloseHandle(marker);
            }
        }
        ExitProcess(77);
    }
    return TRUE;
}
