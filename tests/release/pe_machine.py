"""The processor a Windows executable is for, read from its COFF header, by
the name winget and project.json give it (x64, arm64); "unknown (0x....)"
for any other machine field, and None for a file that is no PE image.

  pe_machine.py FILE      prints it, and exits 1 for a file that is no PE image
"""

import struct
import sys

# IMAGE_FILE_MACHINE_AMD64 and IMAGE_FILE_MACHINE_ARM64.
MACHINES = {0x8664: "x64", 0xAA64: "arm64"}


def pe_machine(data):
    """The processor of the PE image whose bytes are data, or None when they are no PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0" or len(data) < offset + 6:
        return None
    machine = struct.unpack_from("<H", data, offset + 4)[0]
    return MACHINES.get(machine, f"unknown ({machine:#06x})")


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as handle:
        found = pe_machine(handle.read())
    if found is None:
        sys.exit(f"{sys.argv[1]} is no PE image")
    print(found)
