"""Writes THIRD-PARTY-NOTICES.txt for one linked program: the code of other
projects that the link pulled in, as the linker recorded it, with the
copyright and licence terms that each Debian package's copyright file gives.

  notices.py PROJECT-JSON LICENCE-FILE OUTPUT

PROJECT-JSON is the build tree's project.json: the program, its link record
and the project's facts. LICENCE-FILE names the file beside the notices, in
the package, that holds the project's own licence.

From a machine-readable (DEP-5) copyright file only the paragraphs that
govern the linked code are kept: for each archive member the last paragraph
whose Files pattern matches its source file, as DEP-5 rules, plus the
licence texts they name. A free-form copyright file cannot be cut that way and
is given whole.
"""

import fnmatch
import json
import os
import re
import subprocess
import sys
import textwrap

try:
    from debian import copyright as dep5
except ImportError:
    sys.exit("randexit: the release tooling reads copyright files with python3-debian (Debian package "
             "python3-debian), under Debian's /usr/bin/python3")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkage  # noqa: E402

_SOURCE_PATH = re.compile(rb"\./([\w./+-]+\.(?:c|cc|cpp|S|s))\b")
# Folders of processors' own sources, as C libraries lay them out
# (src/string/arm/memcpy.S): code of a link for one of them only.
_PROCESSOR_FOLDERS = {"aarch64", "arm", "i386", "loongarch64", "m68k", "microblaze", "mips", "mips64", "mipsn32",
                      "or1k", "powerpc", "powerpc64", "riscv32", "riscv64", "s390x", "sh", "x32", "x86_64"}
# The processor of a GNU triplet in a library's path (/usr/lib/aarch64-linux-musl/libc.a).
_TRIPLET = re.compile(r"/(x86_64|aarch64|arm|i[3-6]86)[-\w]*?-(?:linux|w64)-")


def parse_dep5(text):
    """Returns the Copyright object of a machine-readable (DEP-5) copyright
    file, read strictly by python3-debian, or None when the file is free-form."""
    try:
        return dep5.Copyright(text.splitlines(keepends=True), strict=True)
    except dep5.NotMachineReadableError:
        return None


def licence_name(paragraph):
    """The licence a paragraph names: the first line of its License field."""
    return paragraph.license.synopsis.strip()


def processor_of(path):
    """The processor a library file is for, from the GNU triplet in its path, or None."""
    found = _TRIPLET.search(path)
    if not found:
        return None
    return "i386" if re.fullmatch(r"i[3-6]86", found.group(1)) else found.group(1)


def member_source(archive, member):
    """The member's source path as its debug information names it, or None."""
    run = subprocess.run(["ar", "p", archive, member], capture_output=True)
    found = _SOURCE_PATH.search(run.stdout) if run.returncode == 0 else None
    return found.group(1).decode() if found else None


def matches(pattern, path, stem, processor):
    """Whether a DEP-5 Files pattern covers a source file of a link for
    processor. With its path unknown, only the catch-all pattern or one that
    names the file itself (not a whole folder) can be said to cover it, and
    never one in another processor's folder."""
    if path is not None:
        return fnmatch.fnmatchcase(path, pattern)
    folders, _, last = pattern.rpartition("/")
    if pattern == "*":
        return True
    if (_PROCESSOR_FOLDERS - {processor}).intersection(folders.split("/")):
        return False
    return last.strip("*?") != "" and any(fnmatch.fnmatchcase(stem + ext, last) for ext in (".c", ".s", ".S"))


def governing_paragraphs(copyright, component):
    """The Files paragraphs that govern the component's linked code, in file
    order: for each source file the last paragraph that covers it, as DEP-5
    rules, never one of the Debian packaging's own (debian/*)."""
    files = [p for p in copyright.all_files_paragraphs()
             if not any(pattern.startswith("debian/") for pattern in p.files)]
    chosen = set()
    sources = []
    for path in component.files:
        if path.endswith(".a"):
            for member in [m.split("(", 1)[1][:-1] for m in component.members if m.startswith(os.path.basename(path) + "(")]:
                stem = re.sub(r"^lib\w+_a-", "", os.path.splitext(member)[0])
                sources.append((member_source(path, member), stem, processor_of(path)))
        else:
            sources.append((None, os.path.splitext(os.path.basename(path))[0], processor_of(path)))
    for source, stem, processor in sources:
        winner = None
        for index, paragraph in enumerate(files):
            if any(matches(p, source, stem, processor) for p in paragraph.files):
                winner = index
        if winner is not None:
            chosen.add(winner)
    return [files[i] for i in sorted(chosen)]


def component_notice(component):
    binary = component.binaries[0].split(":")[0]
    path = linkage.copyright_file(component)
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    linked = linkage.linked_in(component)
    head = [f"{component.source} {component.version} (Debian package {binary})", "",
            f"Linked in: {linked}", "", f"From {path}:", ""]
    copyright = parse_dep5(text)
    if copyright is None:
        return "\n".join(head) + "\n" + text.strip("\n")
    chosen = governing_paragraphs(copyright, component)
    named = set()
    for paragraph in chosen:
        named.update(re.split(r"\s+(?:and|or)\s+", licence_name(paragraph)))
    licences = [p for p in copyright.all_license_paragraphs() if licence_name(p) in named]
    return "\n".join(head) + "\n" + "\n\n".join(p.dump().rstrip("\n") for p in chosen + licences)


def main(project_file, licence_file, output):
    with open(project_file, encoding="utf-8") as handle:
        project = json.load(handle)
    program = os.path.basename(project["program"])
    record = project["link_record"]
    rule = "=" * 76
    components = linkage.components(record)
    terms = f"{program} is under the {project['license']} licence, whose terms are in {licence_file} beside this file."
    if components:
        terms += (" The program also holds code of the projects below, linked in statically. This lists exactly "
                  "that code, as the linker recorded it, with the copyright and licence terms from each Debian "
                  "package's copyright file.")
    else:
        terms += (" The linker recorded no code of another project in it: it holds only its own, and calls the "
                  "system's libraries, which it does not contain.")
    parts = [f"Third-party notices for {program} {project['version']}", "",
             f"Copyright (c) {project['year']} {project['vendor']}", "", *textwrap.wrap(terms, 76, break_long_words=False, break_on_hyphens=False)]
    for component in components:
        parts += ["", rule, component_notice(component)]
    text = "\n".join(parts).rstrip("\n") + "\n"
    with open(output, "w", encoding="utf-8") as handle:
        handle.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: notices.py PROJECT-JSON LICENCE-FILE OUTPUT")
    main(*sys.argv[1:])
