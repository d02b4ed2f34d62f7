// Reads an executable's version resource with GetFileVersionInfoW and
// VerQueryValueW, as Explorer and PowerShell do, and prints what it finds, one
// "name=value" a line: version_probe.exe FILE.

#include <windows.h>

#include <stdio.h>
#include <wchar.h>

namespace {

const wchar_t *const kStrings[] = {L"CompanyName",     L"FileDescription", L"FileVersion",  L"InternalName",
                                   L"LegalCopyright",  L"OriginalFilename", L"ProductName", L"ProductVersion"};

// Prints what the version resource in data holds; returns the exit status.
int PrintVersionInfo(const void *data)
{
    void *value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data, L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        printf("fixed.FileVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
               HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        printf("fixed.ProductVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
               LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    }
    if (!VerQueryValueW(data, L"\\VarFileInfo\\Translation", &value, &length) || length < 4) {
        printf("error=no Translation entry\n");
        return 1;
    }
    // The Translation entry names the string block to read: language, code page.
    const auto *translation = static_cast<const WORD *>(value);
    printf("Translation=%04x%04x\n", translation[0], translation[1]);
    for (const wchar_t *name : kStrings) {
        static const wchar_t kHex[] = L"0123456789abcdef";
        wchar_t query[64] = L"\\StringFileInfo\\";
        size_t end = wcslen(query);
        const WORD words[] = {translation[0], translation[1]};
        for (const WORD word : words) {
            for (int shift = 12; shift >= 0; shift -= 4) {
                query[end++] = kHex[(word >> shift) & 0xF];
            }
        }
        query[end++] = L'\\';
        wcscpy(query + end, name);  // the longest name fits with room to spare
        if (VerQueryValueW(data, query, &value, &length) && length > 0) {
            printf("%ls=%ls\n", name, static_cast<const wchar_t *>(value));
        } else {
            printf("%ls=(missing)\n", name);
        }
    }
    return 0;
}

}  // namespace

extern "C" int wmain(int argument_count, wchar_t *arguments[])
{
    if (argument_count != 2) {
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(arguments[1], &ignored);
    if (size == 0) {
        printf("error=no version information (%lu)\n", GetLastError());
        return 1;
    }
    // A version resource is a few kilobytes; the tool's is under one.
    static unsigned char data[65536];
    if (size > sizeof data) {
        printf("error=a version resource of %lu bytes\n", size);
        return 1;
    }
    if (!GetFileVersionInfoW(arguments[1], 0, size, data)) {
        printf("error=GetFileVersionInfoW failed (%lu)\n", GetLastError());
        return 1;
    }
    return PrintVersionInfo(data);
}
