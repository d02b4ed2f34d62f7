"""The processor a Windows executable is for, read from its COFF header, by
the name winget and project.json give it (x64, arm64), as the table of
processors in a tree's project.json maps the header's machine field to it;
"unknown (0x....)" for a machine the table does not name, and None for a
file that is no PE image.

  pe_machine.py PROJECT-JSON FILE   prints it, and exits 1 for a file that is no PE image
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release"))
import project as project_json  # noqa: E402


def pe_machine(data, project):
    """The processor of the PE image whose bytes are data, by project's table, or None when they are no PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0" or len(data) < offset + 6:
        return None
    machine = struct.unpack_from("<H", data, offset + 4)[0]
    processor = project_json.machine_processor(project, machine)
    if processor is None:
        return f"unknown ({machine:#06x})"
    return project_json.processor_name(project, "winget", processor)


if __name__ == "__main__":
    with open(sys.argv[2], "rb") as handle:
        found = pe_machine(handle.read(), project_json.load(sys.argv[1]))
    if found is None:
        sys.exit(f"{sys.argv[2]} is no PE image")
    print(found)
