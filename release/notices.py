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

import collections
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


# What a free-form copyright file states for the code a link takes from it,
# as read from that file, since it cannot be parsed: the files it was read
# from, the statement that must still be in it, the linked files it covers,
# the licence by its DEP-5 short name and its SPDX expression, the holder, and
# the heading of the exception text the file holds.
FREE_FORM_TERMS = [
    {"read_from": ("/usr/share/doc/gcc-12-base/copyright", "/usr/share/doc/gcc-12-cross-base/copyright"),
     "statement": re.compile(r"The following runtime libraries are licensed under the terms of the GNU General Public "
                             r"License \(v3 or later\) with version 3\.1 of the GCC Runtime Library Exception "
                             r"\(included in this file\): - libgcc \("),
     "files": re.compile(r"^(libgcc(_eh)?\.a|crt\w*\.o)$"),
     "dep5": "GPL-3+ with GCC-exception-3.1 exception", "spdx": "GPL-3.0-or-later WITH GCC-exception-3.1",
     "copyright": "Free Software Foundation, Inc.",
     "exception": re.compile(r"^GCC RUNTIME LIBRARY EXCEPTION$.*?the license of GCC\.$", re.MULTILINE | re.DOTALL),
     "notice": "This library is free software; you can redistribute it and/or modify it under the terms of the GNU "
               "General Public License as published by the Free Software Foundation; either version 3, or (at your "
               "option) any later version, with version 3.1 of the GCC Runtime Library Exception, whose text follows. "
               "On Debian systems, the complete text of the GNU General Public License version 3 is in "
               "/usr/share/common-licenses/GPL-3."},
]

# SPDX identifiers of DEP-5 short names, where SPDX has one.
SPDX_IDS = {"Expat": "MIT", "MIT": "MIT", "BSD-2-clause": "BSD-2-Clause", "BSD-3-clause": "BSD-3-Clause", "ISC": "ISC"}

Terms = collections.namedtuple("Terms", "licence spdx copyright text")


def free_form_terms(text, component, path):
    """The table's entry that covers all of the component's linked files under
    the free-form copyright file at path, or None."""
    flat = " ".join(text.split())
    names = {os.path.basename(f) for f in component.files}
    for entry in FREE_FORM_TERMS:
        if os.path.realpath(path) in entry["read_from"] and entry["statement"].search(flat) and names and \
                all(entry["files"].match(n) for n in names):
            return entry
    return None


def linked_terms(component):
    """The licence terms of the component's linked code, one Terms for each
    licence in order: its DEP-5 short name, its SPDX id or expression (None
    where SPDX has none), its copyright lines and its text. From a
    machine-readable copyright file: the governing paragraphs; from a
    free-form one: FREE_FORM_TERMS. LookupError when neither says."""
    path = linkage.copyright_file(component)
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    copyright = parse_dep5(text)
    if copyright is None:
        entry = free_form_terms(text, component, path)
        if entry is None:
            raise LookupError(f"{path} is free-form, and FREE_FORM_TERMS does not say what it states for "
                              f"{linkage.linked_in(component)}")
        exception = entry["exception"].search(text)
        if exception is None:
            raise LookupError(f"{path} no longer holds the exception text FREE_FORM_TERMS reads from it")
        body = "\n".join(textwrap.wrap(entry["notice"], 76)) + "\n\n" + exception.group(0)
        return [Terms(entry["dep5"], entry["spdx"], [entry["copyright"]], body)]
    texts = {licence_name(p): p.license.text for p in copyright.all_license_paragraphs()}
    found = {}
    for paragraph in governing_paragraphs(copyright, component):
        name = licence_name(paragraph)
        terms = found.setdefault(name, Terms(name, SPDX_IDS.get(name), [], paragraph.license.text or texts.get(name, "")))
        for line in paragraph.copyright.splitlines():
            if line.strip() and line.strip() not in terms.copyright:
                terms.copyright.append(line.strip())
    return list(found.values())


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
