"""Reads randexit.exe with pefile and checks what a user's machine relies on:
its imports, the PE hardening that MSVC users expect, checked against the
linker's own maps (the symbols' addresses) and the disassembled code, what
the linker read to make it, and the resources that say which build it is.
  pe_check.py EXE VERSION PROCESSOR MAP MSVC-MAP LINK-RECORD OBJDUMP
PROCESSOR is x86_64 or aarch64; MAP is lld's own map (-Map), MSVC-MAP the one
in MSVC's format (/map), which also names the import thunks and the .ctors
list; LINK-RECORD is lld's verbose log of the link. The machine PROCESSOR's
exe must have is the one the table of processors in the project.json beside
EXE names."""

import collections
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release"))
import project as project_json  # noqa: E402

exe, version, processor, link_map, msvc_map, link_record, objdump = sys.argv[1:8]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


pe = pefile.PE(exe)
optional = pe.OPTIONAL_HEADER
characteristics = pefile.DLL_CHARACTERISTICS

# What differs between the processors: the machine (the table of
# processors'), the manifest's name for it (as this check expects
# src/windows/CMakeLists.txt to write it), and how code calls through Control
# Flow Guard's pointers.
machine = int(project_json.processor_name(project_json.load(os.path.join(os.path.dirname(exe), "project.json")),
                                          "pe_machine", processor), 16)
machine_name = pefile.MACHINE_TYPE.get(machine, f"{machine:#x}")
manifest_processor = {"x86_64": "amd64", "aarch64": "arm64"}[processor]

# A console program for the processor, with no link time stamp, within 64 KiB.
check(pe.FILE_HEADER.Machine == machine, f"machine {pe.FILE_HEADER.Machine:#x}, not {machine_name}")
check(optional.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"], "not a console program")
check(pe.FILE_HEADER.TimeDateStamp == 0, f"link time stamp {pe.FILE_HEADER.TimeDateStamp}")
check(optional.CheckSum == pe.generate_checksum(), f"PE checksum {optional.CheckSum:#x}, want {pe.generate_checksum():#x}")
size = len(pe.__data__)
check(size <= 65536, f"size {size} bytes, more than 64 KiB")
sections = [s.Name.rstrip(b"\0").decode() for s in pe.sections]
check(".reloc" in sections, "no .reloc section, so ASLR cannot move the image")
check(not any(name.startswith(".debug") for name in sections), f"debug sections in a release file: {sections}")

# The oldest Windows that runs it safely: 7 with KB2533623 (SetDefaultDllDirectories,
# which the tool looks up at run time).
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
# Whatever is imported must be a KnownDLL on the oldest Windows the tool runs
# on, Windows 7 SP1 (x64): the list below is the DLLs its registry key
#   HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs
# names. From Windows 10 1607 the load configuration's DependentLoadFlags
# restrict the static imports to System32 in any case.
windows7_known_dlls = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll", "iertutil.dll",
    "imagehlp.dll", "imm32.dll", "kernel32.dll", "lpk.dll", "msctf.dll", "msvcrt.dll",
    "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll",
    "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "urlmon.dll", "user32.dll",
    "usp10.dll", "wininet.dll", "wldap32.dll", "ws2_32.dll",
}
for dll in sorted(imports):
    check(dll in windows7_known_dlls, f"imports {dll}, which is not a KnownDLL of Windows 7 SP1")
kernel32 = imports.get("kernel32.dll", [])
for name in ("GetModuleHandleW", "LoadLibraryExW", "GetProcAddress", "GetLastError"):
    check(name in kernel32, f"{name} not imported from KERNEL32")
everything = [name for names in imports.values() for name in names]
# SetDefaultDllDirectories is missing on Windows 7 without KB2533623, where
# importing it would have the loader refuse the program with a dialog box.
for name in ("SetDefaultDllDirectories", "LoadLibraryW", "LoadLibraryA", "LoadLibraryExA", "SystemFunction036",
             "CryptAcquireContextW"):
    check(name not in everything, f"imports {name}")
# Its own entry point, not MinGW-w64's console start-up: nothing sets the
# top-level exception filter that resumes exceptions, and nothing of msvcrt
# ends the process with a status that reads as a number (abort 3,
# _amsg_exit 255, exit and _exit whatever they are given).
for name in ("SetUnhandledExceptionFilter", "signal", "abort", "_amsg_exit", "exit", "_exit"):
    check(name not in everything, f"imports {name}")

# The linker's map: each symbol's address (an RVA), the code ranges of the
# tool's own objects, and each object's part of the .ctors list.
symbols, own_code, ctors = {}, [], []
with open(link_map, encoding="utf-8") as lines:
    for line in lines:
        fields = re.match(r"^([0-9a-f]+) ([0-9a-f]+) +(\d+) +(\S.*)$", line.rstrip("\n"))
        if not fields:
            continue
        address, length, align, name = int(fields.group(1), 16), int(fields.group(2), 16), fields.group(3), fields.group(4)
        if ":(.text" in name:
            if re.search(r"/randexit(_code|_windows_start|_windows_constructors)?\.dir/", name) or \
                    ("/randexit_windows_runtime.dir/" in name and "load_config" not in name):
                own_code.append((address, address + length, name))
        elif re.search(r":\(\.ctors(\.\d+)?\)$", name):
            ctors.append((address, length, name))
        elif length == 0 and align == "0":
            symbols.setdefault(name, address)
check(bool(own_code), f"no code of the tool's own objects in {link_map}")
# The import thunks, which lld's own map leaves out: the MSVC-style map names
# each, in the code section, with the import library's DLL as its object.
thunks = {}
with open(msvc_map, encoding="utf-8") as lines:
    for line in lines:
        fields = re.match(r"^ 0001:[0-9a-f]+ +(\S+) +([0-9a-f]{16}) +\w+:(\S+\.dll)$", line.rstrip("\n"), re.IGNORECASE)
        if fields:
            thunks[int(fields.group(2), 16) - pe.OPTIONAL_HEADER.ImageBase] = fields.group(1)
check(bool(thunks), f"no import thunk in {msvc_map}")

# What lld read to make the file: the tool's own objects and resources and
# its own import libraries, all in the build tree, and the DLL names those
# libraries hold; no library of MinGW-w64, GCC or anyone else.
read = []
with open(link_record, encoding="utf-8", errors="replace") as lines:
    for line in lines:
        found = re.match(r"^ld\.lld: (?:Reading|Loaded) (\S+)", line)
        if found:
            read.append(found.group(1))
check(bool(read), f"no input in the link record {link_record}")
foreign = sorted({name for name in read if name.startswith("/") or name.endswith(".a") or ".a(" in name})
check(not foreign, f"the link read what is not the project's: {foreign}")
libraries = sorted({name for name in read if name.endswith(".lib")})
check(libraries == ["src/windows/kernel32.lib", "src/windows/msvcrt.lib"], f"import libraries read: {libraries}")

# The load configuration, every field of it, as IMAGE_LOAD_CONFIG_DIRECTORY64
# lays it out (the same on x86-64 and ARM64), read from the file itself:
# pefile knows only its first fields. Each field is held to what the
# platform's own load configurations give it, and the rule names its source:
#   [mingw]  MinGW-w64's mingw-w64-crt/cfguard/mingw_cfguard_loadcfg.S, the
#            load configuration clang and lld are made for;
#   [pe]     Microsoft's PE format documentation, "Load Configuration Layout"
#            (learn.microsoft.com/windows/win32/debug/pe-format), and, for the
#            fields it postdates, winnt.h's IMAGE_LOAD_CONFIG_DIRECTORY64
#            (learn.microsoft.com/windows/win32/api/winnt/ns-winnt-image_load_config_directory64);
#   [ours]   a choice of this tool's build, which the two allow.
# A rule is 0, the address (or, for a count, the value) the linker gave a
# symbol, or a number. Wine enforces none of Control Flow Guard, so this is
# what holds the file to what Windows reads.
LOAD_CONFIG_LAYOUT = (
    # field, struct format, rule: {processor: value} or one value for both, source
    ("Size", "I", 0x140, "[pe] the structure's size; [ours] the whole of it, to GuardMemcpyFunctionPointer"),
    ("TimeDateStamp", "I", 0, "[mingw]"),
    ("MajorVersion", "H", 0, "[mingw]"),
    ("MinorVersion", "H", 0, "[mingw]"),
    ("GlobalFlagsClear", "I", 0, "[mingw]"),
    ("GlobalFlagsSet", "I", 0, "[mingw]"),
    ("CriticalSectionDefaultTimeout", "I", 0, "[mingw]"),
    ("DeCommitFreeBlockThreshold", "Q", 0, "[mingw]"),
    ("DeCommitTotalFreeThreshold", "Q", 0, "[mingw]"),
    ("LockPrefixTable", "Q", 0, "[mingw]; [pe] x86 only"),
    ("MaximumAllocationSize", "Q", 0, "[mingw]"),
    ("VirtualMemoryThreshold", "Q", 0, "[mingw]"),
    ("ProcessAffinityMask", "Q", 0, "[mingw]"),
    ("ProcessHeapFlags", "I", 0, "[mingw]"),
    ("CSDVersion", "H", 0, "[mingw]"),
    # [mingw] writes 0 and lets the linker fill it in, as lld does from
    # /dependentloadflag: the static imports from System32 alone.
    ("DependentLoadFlags", "H", 0x800, "[pe] LOAD_LIBRARY_SEARCH_SYSTEM32; [ours] -dependentloadflag:0x800"),
    ("EditList", "Q", 0, "[mingw]"),
    # [mingw] names MSVC's cookie here only with its MSVC features; the
    # stack protector's guard takes its place, for the loader to seed.
    ("SecurityCookie", "Q", "__stack_chk_guard", "[pe] the /GS cookie; [ours] the stack protector's guard"),
    ("SEHandlerTable", "Q", 0, "[pe] x86 only; [mingw] 32-bit x86 only"),
    ("SEHandlerCount", "Q", 0, "[pe] x86 only; [mingw] 32-bit x86 only"),
    ("GuardCFCheckFunctionPointer", "Q", "__guard_check_icall_fptr", "[mingw]"),
    # [mingw], after Microsoft's PE metadata page: "only used on x86_64. For
    # other platforms it should be 0".
    ("GuardCFDispatchFunctionPointer", "Q", {"x86_64": "__guard_dispatch_icall_fptr", "aarch64": 0}, "[mingw]"),
    ("GuardCFFunctionTable", "Q", "__guard_fids_table", "[mingw]"),
    ("GuardCFFunctionCount", "Q", "__guard_fids_count", "[mingw]"),
    ("GuardFlags", "I", "__guard_flags", "[mingw]"),
    ("CodeIntegrityFlags", "H", 0, "[mingw]"),
    ("CodeIntegrityCatalog", "H", 0, "[mingw]"),
    ("CodeIntegrityCatalogOffset", "I", 0, "[mingw]"),
    ("CodeIntegrityReserved", "I", 0, "[mingw]"),
    ("GuardAddressTakenIatEntryTable", "Q", "__guard_iat_table", "[mingw]"),
    ("GuardAddressTakenIatEntryCount", "Q", "__guard_iat_count", "[mingw]"),
    ("GuardLongJumpTargetTable", "Q", "__guard_longjmp_table", "[mingw]"),
    ("GuardLongJumpTargetCount", "Q", "__guard_longjmp_count", "[mingw]"),
    ("DynamicValueRelocTable", "Q", 0, "[mingw]"),
    # [pe]: for ARM64X and ARM64EC images, which hold x86-64 code; a plain ARM64 or x86-64 image has none.
    ("CHPEMetadataPointer", "Q", 0, "[mingw]"),
    ("GuardRFFailureRoutine", "Q", 0, "[mingw]"),
    ("GuardRFFailureRoutineFunctionPointer", "Q", 0, "[mingw]"),
    ("DynamicValueRelocTableOffset", "I", 0, "[mingw]"),
    ("DynamicValueRelocTableSection", "H", 0, "[mingw]"),
    ("Reserved2", "H", 0, "[mingw]; [pe] must be zero"),
    ("GuardRFVerifyStackPointerFunctionPointer", "Q", 0, "[mingw]"),
    ("HotPatchTableOffset", "I", 0, "[mingw]"),
    ("Reserved3", "I", 0, "[mingw]"),
    ("EnclaveConfigurationPointer", "Q", 0, "[mingw] without its MSVC features"),
    ("VolatileMetadataPointer", "Q", 0, "[mingw]"),
    ("GuardEHContinuationTable", "Q", "__guard_eh_cont_table", "[mingw]"),
    ("GuardEHContinuationCount", "Q", "__guard_eh_cont_count", "[mingw]"),
    ("GuardXFGCheckFunctionPointer", "Q", 0, "[mingw]"),
    ("GuardXFGDispatchFunctionPointer", "Q", 0, "[mingw]"),
    ("GuardXFGTableDispatchFunctionPointer", "Q", 0, "[mingw]"),
    ("CastGuardOsDeterminedFailureMode", "Q", 0, "[mingw]"),
    # winnt.h's last field, which [mingw] does not write.
    ("GuardMemcpyFunctionPointer", "Q", 0, "[pe] winnt.h"),
)
# The linker's values of the symbols the rules name: lld's MSVC-style map
# gives each public symbol's address (image base included), the ones lld
# makes itself (the guard's tables, "<linker-defined>") and the absolute ones
# (the counts and flags, "<absolute>") among them.
publics = {}
with open(msvc_map, encoding="utf-8") as lines:
    for line in lines:
        fields = re.match(r"^ [0-9a-f]{4}:[0-9a-f]{8} +(\S+) +([0-9a-f]{16}) +(\S.*)$", line.rstrip("\n"))
        if fields:
            publics.setdefault(fields.group(1), (int(fields.group(2), 16), fields.group(3)))
config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
check(config is not None, "no load configuration")
base = optional.ImageBase
load_config = {}
if config is not None:
    directory = optional.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]]
    offset = 0
    for field, form, rule, source in LOAD_CONFIG_LAYOUT:
        width = struct.calcsize("<" + form)
        value = struct.unpack("<" + form, pe.get_data(directory.VirtualAddress + offset, width))[0]
        load_config[field] = value
        offset += width
        if isinstance(rule, dict):
            rule = rule[processor]
        if isinstance(rule, str):
            want = publics.get(rule, (None,))[0]
            check(want is not None, f"{field}: the linker defined no {rule} ({source})")
            check(want is None or value == want, f"{field} is {value:#x}, want {rule} at {want or 0:#x} ({source})")
        else:
            check(value == rule, f"{field} is {value:#x}, want {rule:#x} ({source})")
    check(directory.Size == offset, f"the load configuration's directory entry is {directory.Size} bytes, want {offset}")
    # Processor: the dispatch pointer, and the stub it points to, are x86-64's
    # alone; ARM64 code never calls through them, so its file has neither.
    if processor == "aarch64":
        for name in ("__guard_dispatch_icall_fptr", "guard_dispatch_icall_nop"):
            check(name not in symbols and name not in publics, f"{name} is in the ARM64 file, which never calls it")
if config is not None:
    lc = config.struct
    if lc.SecurityCookie:
        cookie = pe.get_qword_at_rva(lc.SecurityCookie - base)
        check(cookie == 0x2B992DDFA232, f"the guard holds {cookie:#x}, not the default the loader replaces")
    # GuardFlags: instrumented, with a function table whose entries carry as
    # many extra bytes as the top four bits say. The function table's flag is
    # set exactly when the table is there; lld sets the longjmp table's flag
    # even when there are no targets, but never leaves a table unflagged.
    instrumented, table_present, longjmp_present = 0x100, 0x400, 0x10000
    check(lc.GuardFlags & instrumented, f"GuardFlags {lc.GuardFlags:#x} not instrumented")
    check(bool(lc.GuardFlags & table_present) == bool(lc.GuardCFFunctionTable and lc.GuardCFFunctionCount),
          f"GuardFlags {lc.GuardFlags:#x} against the function table at {lc.GuardCFFunctionTable:#x} "
          f"of {lc.GuardCFFunctionCount}")
    check(bool(lc.GuardLongJumpTargetTable) == bool(lc.GuardLongJumpTargetCount)
          and (not lc.GuardLongJumpTargetCount or lc.GuardFlags & longjmp_present),
          f"GuardFlags {lc.GuardFlags:#x} against the longjmp target table at {lc.GuardLongJumpTargetTable:#x} "
          f"of {lc.GuardLongJumpTargetCount}")
    # The function table is the list of every valid indirect-call target:
    # function starts the map names, ascending, with the entry point and the
    # constructor that seeds the stack guard among them.
    stride = 4 + (lc.GuardFlags >> 28)
    targets, constructors = [], []
    if lc.GuardCFFunctionTable and lc.GuardCFFunctionCount:
        targets = [pe.get_dword_at_rva(lc.GuardCFFunctionTable - base + i * stride)
                   for i in range(lc.GuardCFFunctionCount)]
    starts = set(symbols.values()) | set(thunks)
    check(bool(targets) and all(t in starts for t in targets), "the function table holds addresses that start no function in the maps")
    check(targets == sorted(set(targets)), "the function table is not in ascending order")
    for name, address in (("the entry point", optional.AddressOfEntryPoint),
                          ("SeedStackGuard", symbols.get("(anonymous namespace)::SeedStackGuard()"))):
        check(address in targets, f"{name} ({address}) is not in the function table")
    # The start-up calls every constructor of the .ctors list through the
    # guard, so each must be a valid target, SeedStackGuard among them.
    constructors = [pe.get_qword_at_rva(address + offset) - base
                    for address, length, _ in ctors for offset in range(0, length, 8)]
    check(bool(constructors), f"no .ctors entries in {link_map}")
    check(symbols.get("(anonymous namespace)::SeedStackGuard()") in constructors, "SeedStackGuard is not a constructor")
    for constructor in constructors:
        check(constructor in targets, f"the constructor at {constructor:#x} is not in the function table")

# Every indirect call and jump in the tool's own code is checked by the
# guard, or goes through the import table, which the loader fills and keeps
# read-only: never straight through a register or memory the code computed.
imports_range = (optional.DATA_DIRECTORY[12].VirtualAddress,
                 optional.DATA_DIRECTORY[12].VirtualAddress + optional.DATA_DIRECTORY[12].Size)
disassembly = subprocess.run([objdump, "-d", "--no-show-raw-insn", exe], check=True, capture_output=True,
                             text=True).stdout
instructions = []
for line in disassembly.splitlines():
    found = re.match(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
    if found:
        rva = int(found.group(1), 16) - base
        if any(start <= rva < end for start, end, _ in own_code):
            instructions.append((rva, found.group(2), found.group(3).strip(), line.strip()))
# The index of the first instruction of the function each instruction is in,
# so that following a register's value never leaves its function.
function_starts = set(symbols.values())
first_of_function, first = [], 0
for index, (rva, _, _, _) in enumerate(instructions):
    if rva in function_starts:
        first = index
    first_of_function.append(first)


def x86_64_guarded_calls():
    """x86-64: a checked call goes through the dispatch pointer, with its
    target in %rax: call *__guard_dispatch_icall_fptr(%rip)."""
    dispatch = symbols.get("__guard_dispatch_icall_fptr")
    guarded, unguarded = 0, []
    for _, mnemonic, operands, line in instructions:
        if not re.fullmatch(r"callq?", mnemonic) or not operands.startswith("*"):
            continue
        target = re.search(r"# 0x([0-9a-f]+)", operands)
        target = int(target.group(1), 16) - base if target else None
        if target is not None and target == dispatch:
            guarded += 1
        elif target is None or not imports_range[0] <= target < imports_range[1]:
            unguarded.append(line)
    return guarded, unguarded


# AArch64: each function's instructions as a flow graph, so that where a
# register's value came from is followed along every path that reaches a use.
AARCH64_NO_WRITE = re.compile(r"^(st\w*|cmp|cmn|tst|ccmp|ccmn|b|b\.\w+|bl|blr|br|cbn?z|tbn?z|ret|nop|brk|prfm|dmb|dsb|isb)$")
AARCH64_CALLS = ("bl", "blr")
# What the guard's check function keeps for its caller: the argument registers and the target.
AARCH64_KEPT_BY_CHECK = {f"x{n}" for n in range(9)} | {"x15"}
index_of = {rva: index for index, (rva, _, _, _) in enumerate(instructions)}
predecessors = collections.defaultdict(list)
for index, (_, mnemonic, operands, _) in enumerate(instructions):
    jump = re.search(r"0x([0-9a-f]+)", operands.split(",")[-1]) if re.fullmatch(r"b|b\.\w+|cbn?z|tbn?z", mnemonic) else None
    following = [] if mnemonic in ("ret", "br", "b", "brk") else [index + 1]
    if jump and int(jump.group(1), 16) - base in index_of:
        following.append(index_of[int(jump.group(1), 16) - base])
    for successor in following:
        if successor < len(instructions) and first_of_function[successor] == first_of_function[index]:
            predecessors[successor].append(index)


def aarch64_writes(index, register):
    """Whether instruction index writes register (xN, or wN for its low half)."""
    _, mnemonic, operands, _ = instructions[index]
    if AARCH64_NO_WRITE.match(mnemonic):
        return False
    number = register[1:]
    written = re.findall(r"\b[xw](\d+)\b", operands.split("[")[0])
    count = 2 if mnemonic.startswith(("ldp", "ldnp")) else 1
    writeback = re.search(r"\[x(\d+)(?:, #-?0x[0-9a-f]+)?\]!|\[x(\d+)\], #", operands)
    return number in written[:count] or bool(writeback and number in writeback.groups())


def aarch64_first_before(index, found):
    """The instructions that, on each path within its function that reaches
    index, are the last before it for which found(i) holds; None stands for
    the function's entry, or code no path reaches, met with none found."""
    firsts, seen, pending = set(), set(), [index]
    while pending:
        at = pending.pop()
        if at == first_of_function[at] or not predecessors[at]:
            firsts.add(None)
            continue
        for i in predecessors[at]:
            if i not in seen:
                seen.add(i)
                if found(i):
                    firsts.add(i)
                else:
                    pending.append(i)
    return firsts


def aarch64_loaded_from(index, register):
    """The address register holds at instruction index, where every path
    loaded it with ldr from one adrp page and offset; else None."""
    addresses = set()
    for write in aarch64_first_before(index, lambda i: aarch64_writes(i, register)):
        found = re.fullmatch(r"x\d+, \[(x\d+)(?:, #(0x[0-9a-f]+))?\]", instructions[write][2]) if write is not None else None
        if not found or instructions[write][1] != "ldr":
            return None
        for page_write in aarch64_first_before(write, lambda i, r=found.group(1): aarch64_writes(i, r)):
            page = re.fullmatch(r"x\d+, 0x([0-9a-f]+)", instructions[page_write][2]) \
                if page_write is not None and instructions[page_write][1] == "adrp" else None
            if not page:
                return None
            addresses.add(int(page.group(1), 16) - base + int(found.group(2) or "0", 16))
    return addresses.pop() if len(addresses) == 1 else None


def aarch64_origin(index, register, check_call):
    """Where the value register holds at index was made, following register
    copies back (mov xA, xB): the instruction, or the register at the
    function's entry; None where paths disagree or the value was kept across
    check_call in a register the guard's check does not keep."""
    while True:
        writes = aarch64_first_before(index, lambda i: aarch64_writes(i, register))
        if len(writes) != 1:
            return None
        write = writes.pop()
        if (write is None or write < check_call < index) and register not in AARCH64_KEPT_BY_CHECK:
            return None
        if write is None:
            return ("entry", register)
        copy = re.fullmatch(r"x\d+, (x\d+)", instructions[write][2]) if instructions[write][1] == "mov" else None
        if not copy:
            return ("made", write)
        index, register = write, copy.group(1)


def aarch64_guarded_calls():
    """AArch64: clang -mguard=cf copies the target to x15, calls the check
    pointer (ldr from __guard_check_icall_fptr, then blr), which returns only
    for a valid target and keeps the argument registers and x15, and then
    calls or jumps to the target with blr or br. So a checked call's register
    holds, on every path, the value x15 held at the check, which is the last
    call before it."""
    check_pointer = symbols.get("__guard_check_icall_fptr")
    guarded, unguarded = 0, []
    for index, (_, mnemonic, register, line) in enumerate(instructions):
        if mnemonic not in ("blr", "br"):
            continue
        source = aarch64_loaded_from(index, register)
        if source == check_pointer:
            continue  # the check itself
        if source is not None and imports_range[0] <= source < imports_range[1]:
            continue  # through the import table
        calls = aarch64_first_before(index, lambda i: instructions[i][1] in AARCH64_CALLS)
        call = next(iter(calls)) if len(calls) == 1 else None
        checked = call is not None and instructions[call][1] == "blr" and \
            aarch64_loaded_from(call, instructions[call][2]) == check_pointer and \
            aarch64_origin(index, register, call) is not None and \
            aarch64_origin(index, register, call) == aarch64_origin(call, "x15", call)
        if checked:
            guarded += 1
        else:
            unguarded.append(line)
    return guarded, unguarded


guarded, unguarded = {"x86_64": x86_64_guarded_calls, "aarch64": aarch64_guarded_calls}[processor]()
check(not unguarded, f"indirect calls that Control Flow Guard does not check: {unguarded}")
check(guarded > 0, "no call of the tool's own code goes through the guard")

# CET shadow-stack compatibility, x86-64's, in the extended DLL characteristics entry of the debug directory.
cet = False
for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
    if entry.struct.Type == 20:  # IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS
        flags = pe.get_dword_at_rva(entry.struct.AddressOfRawData)
        cet = bool(flags & 0x1)  # IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT
check(cet == (processor == "x86_64"), f"CET compatible: {cet}, want it on x86-64 only")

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
          and identity.get("version") == f"{version}.0" and identity.get("processorArchitecture") == manifest_processor,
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
print(f"ok: {exe} ({manifest_processor}): {size} bytes; imports {', '.join(sorted(imports))} "
      f"({len(everything)} functions), nothing else linked; ASLR, high-entropy VA, DEP, "
      f"CFG ({guarded} guarded calls, {len(targets)} targets, {len(constructors)} constructors), "
      f"{'CET, ' if cet else ''}TERMINAL_SERVER_AWARE, DependentLoadFlags 0x800; manifest and version {version}")
