"""Makes a build tree's package from what its install rules install:

  package.py BUILD-DIR OUT-DIR [SIGNED-EXE]

A Linux tree makes OUT-DIR/NAME_VERSION_ARCH.deb, a Windows tree
OUT-DIR/NAME-VERSION-win64.zip (x64) or OUT-DIR/NAME-VERSION-win-arm64.zip
(arm64), holding SIGNED-EXE in place of the tree's randexit.exe when given. What the package holds comes from the tree's
project.json and from `cmake --install` by the cmake that configured the tree.
A tree that must not be packaged (its tool links glibc) makes nothing and
says why.

Same sources, same bytes: every file and folder carries the release's time
(release_time) and a fixed mode, whatever the umask, time zone and
file system of the build.
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import linkage  # noqa: E402
from project import processor_name  # noqa: E402


def fail(message):
    sys.exit(f"randexit: {message}")


def release_time(source_dir):
    """The release's time for the sources in source_dir, in seconds since the
    epoch: an exported non-empty SOURCE_DATE_EPOCH, as the reproducible-builds
    convention asks, else the time of docs/changelog's newest entry, which a
    clone and an unpacked source tarball hold alike, as dpkg-parsechangelog reads it."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    changelog = os.path.join(source_dir, "docs", "changelog")
    try:
        run = subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-STimestamp"], capture_output=True, text=True)
    except OSError as error:
        fail(f"dpkg-parsechangelog (Debian package dpkg-dev) cannot run: {error}")
    if run.returncode != 0 or not run.stdout.strip().isdigit():
        fail(f"no time of a release in {changelog}: {run.stderr.strip()}")
    return int(run.stdout)


def zip_stem(project, processor=None):
    """The Windows zip's name without .zip, NAME-VERSION-ZIP, ZIP the
    processor's zip name in the table of processors: the tree's own
    processor's, or the one given."""
    return f"{project['name']}-{project['version']}-{processor_name(project, 'zip', processor)}"


def zip_folder(project):
    """The Windows zip's one folder, NAME, the same for every version and
    processor, so that the exe's path in an unpacked or installed zip (winget
    puts that folder on PATH) does not change at an upgrade."""
    return project["name"]


def stage(project, build, prefix, destdir=None):
    """Installs the build tree's files under prefix (within destdir, when given) with the tree's own cmake."""
    env = dict(os.environ)
    if destdir is not None:
        env["DESTDIR"] = destdir
    run = subprocess.run([project["cmake"], "--install", build, "--prefix", prefix],
                         env=env, capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"cmake --install failed:\n{run.stdout}{run.stderr}")


def fix_modes_and_times(root, epoch):
    """Gives every folder under root mode 0755, and every folder and file the
    time epoch. cmake --install gives files the modes of the install rules,
    but makes folders with the umask's."""
    for folder, _, files in os.walk(root, topdown=False):
        for name in files:
            os.utime(os.path.join(folder, name), (epoch, epoch))
        os.chmod(folder, 0o755)
        os.utime(folder, (epoch, epoch))


def tree_files(root):
    """The files under root, as sorted paths relative to it with / between folders."""
    found = []
    for folder, _, files in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/") for name in files]
    return sorted(found)


def gencontrol(project, root, work, built_using):
    """Writes root/DEBIAN/control with dpkg-gencontrol from release/control,
    docs/changelog (the version) and the files staged under root (Installed-Size).
    DEBIAN/ must be there and empty, as dh_gencontrol finds it before
    dh_md5sums: Installed-Size counts what it holds."""
    description = "\n".join(line if line.strip() else "" for line in project["deb_description"].splitlines())
    variables = {"Maintainer": project["contact"], "Synopsis": project["deb_synopsis"],
                 "Description": description, "Static-Built-Using": built_using}
    # The list of files it writes for dpkg-genchanges stays in work, unused.
    command = ["dpkg-gencontrol", f"-c{os.path.join(HERE, 'control')}",
               f"-l{os.path.join(project['source_dir'], 'docs', 'changelog')}",
               f"-f{os.path.join(work, 'files')}", f"-P{root}"]
    command += [f"-Vrandexit:{name}={value}" for name, value in variables.items()]
    # A cross build's package is for the tool's processor, not this machine's:
    # dpkg-gencontrol takes it as dpkg-buildpackage -a hands it on. C.UTF-8,
    # which every Debian system has, keeps perl's warnings of a missing locale
    # off standard error.
    env = {**os.environ, "DEB_HOST_ARCH": project["architecture"], "LC_ALL": "C.UTF-8"}
    run = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True)
    # A warning is a field left out or a variable not given, so it fails too.
    if run.returncode != 0 or run.stderr:
        fail(f"dpkg-gencontrol failed:\n{run.stdout}{run.stderr}")


def make_deb(project, build, out, epoch):
    """Builds the .deb with dpkg-deb from the staged files, the control file
    that dpkg-gencontrol writes and the md5sums written after it."""
    name = f"{project['name']}_{project['version']}_{project['architecture']}.deb"
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "root")
        stage(project, build, "/usr", destdir=root)
        files = tree_files(root)
        debian = os.path.join(root, "DEBIAN")
        os.mkdir(debian)
        gencontrol(project, root, work, linkage.static_built_using(project["link_record"]))
        with open(os.path.join(debian, "md5sums"), "w", encoding="utf-8") as handle:
            for path in files:
                with open(os.path.join(root, path), "rb") as data:
                    handle.write(f"{hashlib.md5(data.read()).hexdigest()}  {path}\n")
        fix_modes_and_times(root, epoch)
        built = os.path.join(work, name)
        run = subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", root, built],
                             env={**os.environ, "SOURCE_DATE_EPOCH": str(epoch)}, capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"dpkg-deb failed:\n{run.stdout}{run.stderr}")
        os.chmod(built, 0o644)
        shutil.move(built, os.path.join(out, name))
    return name


def make_zip(project, build, out, epoch, signed_exe=None):
    """Zips the staged files into one folder, each entry dated epoch in UTC
    and marked with its Unix mode; the signed exe, when given, in place of
    the tree's."""
    folder = zip_folder(project)
    name = f"{zip_stem(project)}.zip"
    # A zip's times are DOS times, without a time zone, so they are given in UTC.
    date_time = time.gmtime(epoch)[:6]
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, folder)
        stage(project, build, root)
        if signed_exe is not None:
            exe = os.path.join(root, os.path.basename(project["program"]))
            if not os.path.isfile(exe):
                fail(f"no staged {os.path.basename(exe)} to put the signed one in place of")
            shutil.copyfile(signed_exe, exe)
        fix_modes_and_times(root, epoch)
        built = os.path.join(work, name)
        with zipfile.ZipFile(built, "w") as archive:
            for path in tree_files(root):
                entry = zipfile.ZipInfo(f"{folder}/{path}", date_time)
                entry.create_system = 3  # Unix, so that external_attr holds the file's mode
                entry.external_attr = (0o100000 | os.stat(os.path.join(root, path)).st_mode & 0o777) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(root, path), "rb") as data:
                    archive.writestr(entry, data.read(), compresslevel=9)
        os.chmod(built, 0o644)
        shutil.move(built, os.path.join(out, name))
    return name


def main(build, out, signed_exe=None):
    with open(os.path.join(build, "project.json"), encoding="utf-8") as handle:
        project = json.load(handle)
    if project["refusal"]:
        fail(f"no package is made: {project['refusal']}")
    if signed_exe is not None and project["package"] != "zip":
        fail(f"a signed exe goes into the Windows zip, and {build} makes a {project['package']}")
    epoch = release_time(project["source_dir"])
    os.makedirs(out, exist_ok=True)
    if project["package"] == "deb":
        made = make_deb(project, build, out, epoch)
    else:
        made = make_zip(project, build, out, epoch, signed_exe)
    print(f"package: {os.path.join(out, made)}")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: package.py BUILD-DIR OUT-DIR [SIGNED-EXE]")
    main(*sys.argv[1:])
