"""The names a Windows executable's processor is published under, read from
its COFF header: the zip's name after the version, winget's Architecture and
Scoop's key; "unknown (0x....)" for any other machine field, and None for a
file that is no PE image. Users, winget and Scoop buckets rely on these names,
so the checks hold the build's table of processors to this record of them,
never to itself: a row swapped or renamed there fails.

  pe_machine.py FILE [COLUMN]   prints the exe's name in COLUMN (zip, winget
                                or scoop; winget when none is given), and
                                exits 1 for a file that is no PE image
"""

import struct
import sys

# IMAGE_FILE_MACHINE_AMD64 and IMAGE_FILE_MACHINE_ARM64, by the names the
# first releases published (the x64 zip kept its first name when the ARM64
# one came beside it).
PUBLISHED = {0x8664: {"zip": "win64", "winget": "x64", "scoop": "64bit"},
             0xAA64: {"zip": "win-arm64", "winget": "arm64", "scoop": "arm64"}}


def pe_machine(data, column="winget"):
    """The name in column of the processor of the PE image whose bytes are
    data, or None when they are no PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0" or len(data) < offset + 6:
        return None
    machine = struct.unpack_from("<H", data, offset + 4)[0]
    return PUBLISHED[machine][column] if machine in PUBLISHED else f"unknown ({machine:#06x})"


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or sys.argv[2:] and sys.argv[2] not in ("zip", "winget", "scoop"):
        sys.exit("usage: pe_machine.py FILE [zip|winget|scoop]")
    with open(sys.argv[1], "rb") as handle:
        found = pe_machine(handle.read(), *sys.argv[2:])
    if found is None:
        sys.exit(f"{sys.argv[1]} is no PE image")
    print(found)
