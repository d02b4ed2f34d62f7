"""Writes THIRD-PARTY-NOTICES.txt for one linked program: the code of other
projects that the link pulled in, as the linker recorded it, with the
copyright and licence terms that each Debian package's copyright file gives.

  notices.py LINK-RECORD PROGRAM-NAME VERSION OUTPUT

From a machine-readable (DEP-5) copyright file only the paragraphs that
govern the linked code are kept: for each archive member the last paragraph
whose Files pattern matches its source file, as DEP-5 rules, plus the
licence texts they name. A free-form copyright file cannot be cut that way and
is given whole.
"""

import fnmatch
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkage  # noqa: E402

_SOURCE_PATH = re.compile(rb"\./([\w./+-]+\.(?:c|cc|cpp|S|s))\b")
# Folders of other processors' sources, as C libraries lay them out
# (src/string/arm/memcpy.S): never code of an x86-64 link.
_OTHER_ARCHITECTURES = {"aarch64", "arm", "i386", "loongarch64", "m68k", "microblaze", "mips", "mips64", "mipsn32",
                        "or1k", "powerpc", "powerpc64", "riscv32", "riscv64", "s390x", "sh", "x32"}


def parse_dep5(text):
    """Returns the paragraphs of a DEP-5 file as lists of (field, value) pairs,
    or None when the file is not machine-readable."""
    if not text.startswith("Format: "):
        return None
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields = []
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and fields:
                fields[-1] = (fields[-1][0], fields[-1][1] + "\n" + line)
            elif ":" in line:
                name, value = line.split(":", 1)
                fields.append((name, value.strip()))
        if fields:
            paragraphs.append(fields)
    return paragraphs


def field(paragraph, name):
    for key, value in paragraph:
        if key.lower() == name.lower():
            return value
    return None


def member_source(archive, member):
    """The member's source path as its debug information names it, or None."""
    run = subprocess.run(["ar", "p", archive, member], capture_output=True)
    found = _SOURCE_PATH.search(run.stdout) if run.returncode == 0 else None
    return found.group(1).decode() if found else None


def matches(pattern, path, stem):
    """Whether a DEP-5 Files pattern covers a source file. With its path
    unknown, only the catch-all pattern or one that names the file itself
    (not a whole folder) can be said to cover it."""
    if path is not None:
        return fnmatch.fnmatchcase(path, pattern)
    folders, _, last = pattern.rpartition("/")
    if pattern == "*":
        return True
    if _OTHER_ARCHITECTURES.intersection(folders.split("/")):
        return False
    return last.strip("*?") != "" and any(fnmatch.fnmatchcase(stem + ext, last) for ext in (".c", ".s", ".S"))


def governing_paragraphs(paragraphs, component):
    """The Files paragraphs that govern the component's linked code, in file order."""
    files = [p for p in paragraphs[1:] if field(p, "Files")]
    chosen = set()
    sources = []
    for path in component.files:
        if path.endswith(".a"):
            for member in [m.split("(", 1)[1][:-1] for m in component.members if m.startswith(os.path.basename(path) + "(")]:
                stem = re.sub(r"^lib\w+_a-", "", os.path.splitext(member)[0])
                sources.append((member_source(path, member), stem))
        else:
            sources.append((None, os.path.splitext(os.path.basename(path))[0]))
    for source, stem in sources:
        winner = None
        for index, paragraph in enumerate(files):
            patterns = field(paragraph, "Files").split()
            if not any(p.startswith("debian/") for p in patterns) and any(matches(p, source, stem) for p in patterns):
                winner = index
        if winner is not None:
            chosen.add(winner)
    return [files[i] for i in sorted(chosen)]


def render(fields):
    return "\n".join(f"{name}: {value}" for name, value in fields)


def component_notice(component):
    binary = component.binaries[0].split(":")[0]
    path = linkage.copyright_file(component)
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    linked = linkage.linked_in(component)
    head = [f"{component.source} {component.version} (Debian package {binary})", "",
            f"Linked in: {linked}", "", f"From {path}:", ""]
    paragraphs = parse_dep5(text)
    if paragraphs is None:
        return "\n".join(head) + "\n" + text.strip("\n")
    chosen = governing_paragraphs(paragraphs, component)
    named = set()
    for paragraph in chosen:
        named.update(re.split(r"\s+(?:and|or)\s+", field(paragraph, "License").splitlines()[0].strip()))
    licences = [p for p in paragraphs[1:] if not field(p, "Files") and field(p, "License")
                and field(p, "License").splitlines()[0].strip() in named]
    return "\n".join(head) + "\n" + "\n\n".join(render(p) for p in chosen + licences)


def main(record, program, version, output):
    rule = "=" * 76
    parts = [f"Third-party notices for {program} {version}", "",
             f"{program} is the randexit developers' work under the MIT licence (LICENSE). The file",
             "also holds code of the projects below, linked in statically. This lists",
             "exactly that code, as the linker recorded it, with the copyright and",
             "licence terms from each Debian package's copyright file."]
    for component in linkage.components(record):
        parts += ["", rule, component_notice(component)]
    text = "\n".join(parts).rstrip("\n") + "\n"
    with open(output, "w", encoding="utf-8") as handle:
        handle.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: notices.py LINK-RECORD PROGRAM-NAME VERSION OUTPUT")
    main(*sys.argv[1:])
