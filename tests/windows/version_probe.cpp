// Reads an executable's version resource with GetFileVersionInfoW and
// VerQueryValueW, as Explorer and PowerShell do, and prints what it finds, one
// "name=value" a line: version_probe.exe FILE.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t *const kStrings[] = {L"CompanyName",     L"FileDescription", L"FileVersion",  L"InternalName",
                                   L"LegalCopyright",  L"OriginalFilename", L"ProductName", L"ProductVersion"};

}  // namespace

int wmain(int argument_count, wchar_t *arguments[])
{
    if (argument_count != 2) {
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(arguments[1], &ignored);
    if (size == 0) {
        std::printf("error=no version information (%lu)\n", GetLastError());
        return 1;
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(arguments[1], 0, size, data.data())) {
        std::printf("error=GetFileVersionInfoW failed (%lu)\n", GetLastError());
        return 1;
    }

    void *value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        std::printf("fixed.FileVersion=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        std::printf("fixed.ProductVersion=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwProductVersionMS),
                    LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                    LOWORD(fixed->dwProductVersionLS));
    }
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4) {
        std::printf("error=no Translation entry\n");
        return 1;
    }
    // The Translation entry names the string block to read: language, code page.
    const auto *translation = static_cast<const WORD *>(value);
    std::printf("Translation=%04x%04x\n", translation[0], translation[1]);
    for (const wchar_t *name : kStrings) {
        static const wchar_t kHex[] = L"0123456789abcdef";
        std::wstring query = L"\\StringFileInfo\\";
        for (const WORD word : {translation[0], translation[1]}) {
            for (int shift = 12; shift >= 0; shift -= 4) {
                query += kHex[(word >> shift) & 0xF];
            }
        }
        query += L"\\";
        query += name;
        if (VerQueryValueW(data.data(), query.c_str(), &value, &length) && length > 0) {
            std::printf("%ls=%ls\n", name, static_cast<const wchar_t *>(value));
        } else {
            std::printf("%ls=(missing)\n", name);
        }
    }
    return 0;
}
