"""Reads randexit.exe with pefile and checks what a user's machine relies on:
its imports, the PE hardening that MSVC users expect, and the resources that
say which build it is.  pe_check.py EXE VERSION"""

import sys
import xml.etree.ElementTree as ElementTree

import pefile

exe, version = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


pe = pefile.PE(exe)
optional = pe.OPTIONAL_HEADER
characteristics = pefile.DLL_CHARACTERISTICS

# A console program for x86-64, with no link time stamp, within 64 KiB.
check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], "not an x86-64 image")
check(optional.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"], "not a console program")
check(pe.FILE_HEADER.TimeDateStamp == 0, f"link time stamp {pe.FILE_HEADER.TimeDateStamp}")
check(optional.CheckSum == pe.generate_checksum(), f"PE checksum {optional.CheckSum:#x}, want {pe.generate_checksum():#x}")
size = len(pe.__data__)
check(size <= 65536, f"size {size} bytes, more than 64 KiB")
sections = [s.Name.rstrip(b"\0").decode() for s in pe.sections]
check(".reloc" in sections, "no .reloc section, so ASLR cannot move the image")
check(not any(name.startswith(".debug") for name in sections), f"debug sections in a release file: {sections}")

# The oldest Windows that runs it safely: 7 with KB2533623 (SetDefaultDllDirectories).
for field in ("OperatingSystem", "Subsystem"):
    got = (getattr(optional, f"Major{field}Version"), getattr(optional, f"Minor{field}Version"))
    check(got == (6, 1), f"{field} version {got[0]}.{got[1]}, want 6.1 (Windows 7)")

for flag in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT", "GUARD_CF", "TERMINAL_SERVER_AWARE"):
    check(optional.DllCharacteristics & characteristics[f"IMAGE_DLLCHARACTERISTICS_{flag}"], f"DllCharacteristics lacks {flag}")

# Only DLLs that are KnownDLLs, which Windows never takes from the executable's
# folder; the CryptoAPI is bound at run time, after the search is restricted,
# so ADVAPI32 and whatever it forwards to are not imported at all.
imports = {entry.dll.decode().lower(): [i.name.decode() for i in entry.imports if i.name]
           for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
check(sorted(imports) == ["kernel32.dll", "msvcrt.dll"], f"imported DLLs: {sorted(imports)}")
kernel32 = imports.get("kernel32.dll", [])
for name in ("SetDefaultDllDirectories", "LoadLibraryExW", "GetProcAddress", "GetLastError"):
    check(name in kernel32, f"{name} not imported from KERNEL32")
everything = [name for names in imports.values() for name in names]
for name in ("LoadLibraryW", "LoadLibraryA", "LoadLibraryExA", "SystemFunction036", "CryptAcquireContextW"):
    check(name not in everything, f"imports {name}")

# The load configuration: Control Flow Guard's tables, the loader-seeded stack
# guard, and DependentLoadFlags, which restricts the static imports to System32
# on Windows 10 1607 and later.
config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
check(config is not None, "no load configuration")
if config is not None:
    lc = config.struct
    check(lc.Size >= 0x94, f"load configuration of {lc.Size} bytes is too short for Control Flow Guard")
    check(lc.Reserved1 == 0x800, f"DependentLoadFlags {lc.Reserved1:#x}, want 0x800 (LOAD_LIBRARY_SEARCH_SYSTEM32)")
    instrumented, table = 0x100, 0x400  # IMAGE_GUARD_CF_INSTRUMENTED, IMAGE_GUARD_CF_FUNCTION_TABLE_PRESENT
    check(lc.GuardFlags & instrumented and lc.GuardFlags & table, f"GuardFlags {lc.GuardFlags:#x}")
    check(lc.GuardCFFunctionCount > 0, "no Control Flow Guard function table")
    check(lc.GuardCFCheckFunctionPointer and lc.GuardCFDispatchFunctionPointer, "no guard check or dispatch pointer")
    check(lc.SecurityCookie != 0, "no SecurityCookie for the loader to seed")
    if lc.SecurityCookie:
        cookie = pe.get_qword_at_rva(lc.SecurityCookie - optional.ImageBase)
        check(cookie == 0x2B992DDFA232, f"the guard holds {cookie:#x}, not the default the loader replaces")

# CET shadow-stack compatibility, in the extended DLL characteristics entry of the debug directory.
cet = False
for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
    if entry.struct.Type == 20:  # IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS
        flags = pe.get_dword_at_rva(entry.struct.AddressOfRawData)
        cet = bool(flags & 0x1)  # IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT
check(cet, "not marked CET compatible")

# Resources: one manifest, type 24 id 1, and the version information.
manifests = []
resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
for kind in resources.entries if resources else []:
    if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                manifests.append((name.id, pe.get_data(data.OffsetToData, data.Size)))
check(len(manifests) == 1 and manifests[0][0] == 1, f"want one manifest, id 1: {[m[0] for m in manifests]}")
if manifests:
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1"}
    root = ElementTree.fromstring(manifests[0][1])
    identity = root.find("v1:assemblyIdentity", ns)
    check(identity is not None and identity.get("name") == "randexit" and identity.get("type") == "win32"
          and identity.get("version") == f"{version}.0" and identity.get("processorArchitecture") == "amd64",
          f"assemblyIdentity: {identity.attrib if identity is not None else None}")
    level = root.find(".//v3:requestedExecutionLevel", ns)
    check(level is not None and level.get("level") == "asInvoker" and level.get("uiAccess") == "false",
          "manifest does not ask for asInvoker without uiAccess")
    supported = {e.get("Id") for e in root.findall(".//c:supportedOS", ns)}
    for guid, windows in (("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "7"), ("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "8"),
                          ("{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "8.1"),
                          ("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "10 and 11")):
        check(guid in supported, f"no supportedOS for Windows {windows}")

fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
check(fixed is not None, "no VERSIONINFO resource")
if fixed is not None:
    parts = [int(p) for p in version.split(".")] + [0]
    want_ms, want_ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    check((fixed.FileVersionMS, fixed.FileVersionLS) == (want_ms, want_ls), "fixed FileVersion is not the project's")
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (want_ms, want_ls), "fixed ProductVersion")
    strings, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings[table.LangID.decode().lower()] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                value = var.entry.get(b"Translation")
                if value:
                    translations.append(value.lower().replace("0x", "").replace(" ", ""))
    check(translations == ["040904b0"], f"Translation entries: {translations}")
    table = strings.get(translations[0] if translations else "", {})
    check(bool(table), f"no StringFileInfo block for the Translation entry: {sorted(strings)}")
    want = {"FileVersion": version, "ProductVersion": version, "ProductName": "randexit",
            "InternalName": "randexit", "OriginalFilename": "randexit.exe"}
    for key, value in want.items():
        check(table.get(key) == value, f"{key} is {table.get(key)!r}, want {value!r}")
    for key in ("FileDescription", "LegalCopyright", "CompanyName"):
        check(bool(table.get(key)), f"no {key}")

for failure in failures:
    print(f"FAIL: {failure}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"ok: {exe}: {size} bytes; imports {', '.join(sorted(imports))}; ASLR, high-entropy VA, DEP, CFG, CET, "
      f"TERMINAL_SERVER_AWARE, DependentLoadFlags 0x800; manifest and version {version}")
