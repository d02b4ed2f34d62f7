"""Which Debian packages built a release, as their programs and files were
used: for each build tree, the compilers, assembler, linker and resource
compiler that made the shipped program, with the headers its objects read
(the compiler's own dependency record, kept by ninja) and the libraries its
link took (the link record); for the release, the programs that packaged it.

  build_tools.py BUILD-DIR...      lists package, version and what it was used for
"""

import functools
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkage  # noqa: E402

# A project object in a link record: GNU ld's map loads it by a path relative
# to the tree, lld's verbose log reads it so.
_GNU_OBJECT = re.compile(r"^LOAD ([^/\s]\S*\.(?:o|obj))$")
_LLD_OBJECT = re.compile(r"^ld\.lld: Reading ([^/\s]\S*\.(?:o|obj|res))$")


def project_objects(record):
    """The tree's own object files that the link of the program read, as paths relative to the tree."""
    found = []
    with open(record, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = _GNU_OBJECT.match(line.rstrip("\n")) or _LLD_OBJECT.match(line.rstrip("\n"))
            if match and match.group(1) not in found:
                found.append(match.group(1))
    return found


def _ninja(build, *arguments):
    return subprocess.run(["ninja", "-C", build, *arguments], check=True, capture_output=True, text=True).stdout


def program_path(word):
    """The absolute path of a program a command line names, by PATH where it gives a bare name."""
    return word if os.path.isabs(word) else (shutil.which(word) or word)


def _tool_command(line):
    """The words of the one command of a ninja rule's line that runs a tool:
    CMake wraps a link in ": && ... && :"."""
    words = shlex.split(line)
    commands, current = [], []
    for word in words + ["&&"]:
        if word == "&&":
            commands.append(current)
            current = []
        else:
            current.append(word)
    return next(c for c in commands if c and c[0] != ":")


def _helpers(driver, source):
    """The programs a GCC driver runs to make an object of source: its
    compiler proper and the assembler. clang does both itself."""
    return _helpers_of(driver, {".c": "cc1", ".S": "cc1"}.get(os.path.splitext(source)[1], "cc1plus"))


# Asked once for each driver and compiler proper, not once for each object.
@functools.lru_cache(maxsize=None)
def _helpers_of(driver, proper):
    """The paths of the compiler proper and the assembler that driver runs."""
    found = []
    for name in (proper, "as"):
        run = subprocess.run([driver, f"-print-prog-name={name}"], capture_output=True, text=True)
        path = run.stdout.strip()
        if run.returncode == 0 and path and path != name:
            found.append(os.path.normpath(path))
        elif run.returncode == 0 and path == name and shutil.which(name):
            found.append(shutil.which(name))
    return tuple(found)


@functools.lru_cache(maxsize=None)
def _is_gcc(driver):
    run = subprocess.run([driver, "--version"], capture_output=True, text=True)
    return run.returncode == 0 and "Free Software Foundation" in run.stdout and "clang" not in run.stdout


def tree_inputs(build, source_dir):
    """{path: what it did} for the programs and files outside the sources
    and the tree that made the tree's program."""
    with open(os.path.join(build, "project.json"), encoding="utf-8") as handle:
        project = json.load(handle)
    record = project["link_record"]
    program = f"{os.path.basename(project['program'])} ({project['architecture']})"
    inputs = {}
    roots = tuple(os.path.realpath(p) + os.sep for p in (source_dir, build))

    def add(path, role):
        if not path:
            raise LookupError(f"{build}: no path for what {role}")
        path = os.path.normpath(path)
        if not os.path.realpath(path).startswith(roots):
            inputs.setdefault(path, role)

    targets = [(obj, "compiles") for obj in project_objects(record)] + [(os.path.basename(project["program"]), "links")]
    for target, step in targets:
        command = _tool_command(_ninja(build, "-t", "commands", "-s", target).strip().splitlines()[-1])
        # A launcher of the project's own (cmake/link-log.sh) and its arguments
        # in the tree come before the tool it runs.
        while os.path.realpath(program_path(command[0])).startswith(roots):
            command = command[1:]
        driver = program_path(command[0])
        gcc = _is_gcc(driver)
        if step == "compiles":
            source = next((w for w in reversed(command) if os.path.splitext(w)[1] in (".c", ".cpp", ".S", ".rc")), "")
            add(driver, f"compiles the resources of {program}" if source.endswith(".rc") else f"compiles {program}")
            for helper in _helpers(driver, source) if gcc else ():
                add(helper, f"compiles {program}")
            for line in _ninja(build, "-t", "deps", target).splitlines()[1:]:
                if line.startswith("    /"):
                    add(line.strip(), f"headers of {program}")
            continue
        add(driver, f"links {program}")
        fuse = next((w.split("=", 1)[1] for w in command if w.startswith("-fuse-ld=")), None)
        helpers = [f"ld.{fuse}" if fuse else "ld"] + (["collect2"] if gcc else [])
        for name in helpers:
            found = subprocess.run([driver, f"-print-prog-name={name}"], check=True, capture_output=True,
                                   text=True).stdout.strip()
            # GCC's collect2 runs the linker by name, from PATH, where it gives no path.
            add(found if os.sep in found else program_path(found), f"links {program}")
    for path, _ in linkage.linked_inputs(record).items():
        add(path, f"linked into {program}")
    # Import libraries the tree made itself at configure time, by the program
    # project.json names; the link reads them by paths in the tree.
    if any(path.endswith(".lib") for path in _tree_libraries(record)):
        add(project.get("import_librarian"), f"makes the import libraries of {program}")
    return project, inputs


def _tree_libraries(record):
    """The libraries of the tree's own that lld's verbose log says the link read."""
    with open(record, encoding="utf-8", errors="replace") as lines:
        return [m.group(1) for m in (re.match(r"^ld\.lld: Reading ([^/\s]\S*\.(?:lib|a))$", l.rstrip("\n")) for l in lines) if m]


def packaging_inputs(project):
    """{path: what it did} for the programs that packaged a tree."""
    inputs = {project["cmake"]: "configures, builds and stages the files"}
    ninja = shutil.which("ninja")
    if ninja:
        inputs[ninja] = "runs the build"
    python = "/usr/bin/python3"
    inputs[os.path.realpath(python)] = "runs the packaging"
    # The interpreter's zlib, which compresses the zip, and zipfile, which writes it.
    probe = subprocess.run([python, "-c", "import zipfile, zlib; print(zipfile.__file__); "
                            "print(next(l.split()[-1] for l in open('/proc/self/maps') if '/libz.so' in l))"],
                           check=True, capture_output=True, text=True).stdout.split()
    if project["package"] == "zip":
        inputs[probe[0]] = "writes the zip"
        inputs[probe[1]] = "compresses the zip"
    else:
        dpkg_deb = shutil.which("dpkg-deb")
        inputs[dpkg_deb] = "builds the .deb"
        # dpkg-deb runs tar for the archives, and compresses them with liblzma itself.
        inputs[shutil.which("tar")] = "archives the .deb's files"
        ldd = subprocess.run(["ldd", dpkg_deb], check=True, capture_output=True, text=True).stdout
        lzma = re.search(r"=> (/\S*/liblzma\.so\S*)", ldd)
        if lzma:
            inputs[lzma.group(1)] = "compresses the .deb"
        inputs[shutil.which("gzip")] = "compresses the manual page and documents"
    return inputs


# The programs that write the source tarball (source_tarball.sh).
SOURCE_TOOLS = {"git": "writes the source tarball", "gzip": "compresses the source tarball"}


def _other_names(path):
    """path, each link on the way to the file it resolves to (the
    alternatives' too), that file, and their other names under a merged /usr."""
    names = [path]
    while os.path.islink(names[-1]) and len(names) < 40:
        names.append(os.path.normpath(os.path.join(os.path.dirname(names[-1]), os.readlink(names[-1]))))
    names.append(os.path.realpath(path))
    for name in list(names):
        for merged in ("/bin/", "/sbin/", "/lib/", "/lib64/"):
            if name.startswith("/usr" + merged):
                names.append(name[4:])
    return list(dict.fromkeys(names))


def owners(paths):
    """{path: the installed packages (name:arch where dpkg gives them so)
    that hold it under any of its names}; one dpkg-query for all of them."""
    names = {path: _other_names(path) for path in paths}
    every = sorted({n for found in names.values() for n in found})
    run = subprocess.run(["dpkg-query", "-S", *every], capture_output=True, text=True)
    holder = {}
    for line in run.stdout.splitlines():
        if line.startswith(("diversion ", "local diversion ")) or ": " not in line:
            continue
        package, name = line.split(": ", 1)
        holder.setdefault(name, set()).update(package.split(", "))
    result = {}
    for path, found in names.items():
        packages = set().union(*(holder.get(n, set()) for n in found))
        if not packages:
            raise LookupError(f"no Debian package holds {path}")
        result[path] = packages
    return result


def tools(trees, source_dir, has_tarball):
    """The Debian packages that built the release: a sorted list of
    (package, version, architecture, [what it did, ...])."""
    inputs = {}
    for build in trees:
        project, tree = tree_inputs(build, source_dir)
        tree.update(packaging_inputs(project))
        for path, role in tree.items():
            inputs.setdefault(path, set()).add(role)
    for name, role in SOURCE_TOOLS.items() if has_tarball else ():
        inputs.setdefault(shutil.which(name), set()).add(role)
    found = {}
    for path, packages in owners(inputs).items():
        for package in packages:
            found.setdefault(package, set()).update(inputs[path])
    result = []
    for package, roles in found.items():
        name, version, arch = subprocess.run(
            ["dpkg-query", "-W", "-f=${Package}\t${Version}\t${Architecture}", package],
            check=True, capture_output=True, text=True).stdout.split("\t")
        result.append((name, version, arch, sorted(roles)))
    return sorted(result)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: build_tools.py BUILD-DIR...")
    for name, version, arch, roles in tools(sys.argv[1:], os.path.dirname(os.path.dirname(os.path.abspath(__file__))), True):
        print(name, version, arch, "; ".join(roles))
