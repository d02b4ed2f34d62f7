"""What a link really pulled in from outside the project, read from the
linker's own record of it, and which Debian packages that code came from.

Two records are understood:
  - GNU ld's link map (-Map): the archive members it included, and the object
    files it loaded;
  - lld's verbose log for PE links (-verbose): the archives it read, by path,
    and the members it loaded from them.
Object files of the build tree itself (relative paths) are the project's own.
"""

import collections
import os
import re
import subprocess

Component = collections.namedtuple("Component", "source version binaries files members")

_GNU_MEMBER = re.compile(r"^(/\S+\.a)\(([^)]+)\)$")
_GNU_LOAD = re.compile(r"^LOAD (/\S+\.o)$")
_LLD_READ = re.compile(r"^ld\.lld: Reading (/\S+\.a)$")
_LLD_LOADED = re.compile(r"^ld\.lld: Loaded (\S+\.a)\(([^)]+)\) for ")
_LLD_OBJECT = re.compile(r"^ld\.lld: Reading (/\S+\.o)$")


def linked_inputs(record):
    """Returns {absolute path: sorted member names} for every archive that gave
    the link at least one member and every object file outside the build tree
    (whose member list is empty)."""
    inputs = collections.defaultdict(set)
    archives_by_name = {}
    with open(record, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            match = _GNU_MEMBER.match(line)
            if match:
                inputs[os.path.normpath(match.group(1))].add(match.group(2))
                continue
            match = _GNU_LOAD.match(line) or _LLD_OBJECT.match(line)
            if match:
                inputs.setdefault(os.path.normpath(match.group(1)), set())
                continue
            match = _LLD_READ.match(line)
            if match:
                archives_by_name.setdefault(os.path.basename(match.group(1)), os.path.normpath(match.group(1)))
                continue
            match = _LLD_LOADED.match(line)
            if match:
                # lld names the archive as it found it on the search path; the
                # first archive of that name that it read is the one it searched.
                inputs[archives_by_name.get(match.group(1), match.group(1))].add(match.group(2))
    return {path: sorted(members) for path, members in inputs.items()}


def _query(*arguments):
    return subprocess.run(["dpkg-query", *arguments], check=True, capture_output=True, text=True).stdout


def owning_package(path):
    """Returns the Debian binary package (name:arch) that installed path."""
    for candidate in (path, os.path.realpath(path)):
        run = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if run.returncode == 0:
            return run.stdout.splitlines()[0].split(": ", 1)[0]
    raise LookupError(f"no Debian package owns {path}")


def components(record):
    """Returns the Debian source packages whose code the link pulled in, with
    their versions on this machine, the binary packages and files they came
    from, and the archive members taken from them, sorted by source name."""
    by_source = {}
    for path, members in sorted(linked_inputs(record).items()):
        binary = owning_package(path)
        source, version = _query("-W", "-f=${source:Package}\t${source:Version}", binary).split("\t")
        entry = by_source.setdefault(source, {"version": version, "binaries": set(), "files": [], "members": []})
        entry["binaries"].add(binary)
        entry["files"].append(path)
        entry["members"].extend(f"{os.path.basename(path)}({m})" for m in members)
    return [Component(source, e["version"], sorted(e["binaries"]), e["files"], e["members"])
            for source, e in sorted(by_source.items())]


def linked_in(component):
    """What of the component the link took, as one line: its archive members
    and its object files, by name."""
    return ", ".join(component.members + [os.path.basename(f) for f in component.files if not f.endswith(".a")])


def copyright_file(component):
    """The Debian copyright file of the binary package the component's code came from."""
    return f"/usr/share/doc/{component.binaries[0].split(':')[0]}/copyright"


def static_built_using(record):
    """The value of a Static-Built-Using field for what the link pulled in: the
    source packages of the static libraries that gave it members. The
    toolchain's start and end files, which every program holds, are not
    recorded, as Debian does not record them."""
    return ", ".join(f"{c.source} (= {c.version})" for c in components(record) if c.members)


if __name__ == "__main__":
    import sys

    if len(sys.argv) == 3 and sys.argv[1] == "list":
        for component in components(sys.argv[2]):
            print(component.source, component.version, " ".join(component.binaries))
            for member in component.members or component.files:
                print("   ", member)
    else:
        sys.exit("usage: linkage.py list LINK-RECORD")
