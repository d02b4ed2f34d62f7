"""Checks a release's .buildinfo against the release and this machine: it is
one file that python3-debian's BuildInfo parses, for docs/changelog's
version; its Checksums-Sha256 are those of exactly the release's .debs and
zips; its Installed-Build-Depends names every package that
release/build-packages.txt gives the release's build, at the version dpkg
reports; the bill of materials names it and SHA256SUMS leaves it out; and in
a signed release (one with randexit-release-key.gpg) it is clearsigned by
that key, as gpgv finds against the key file alone, by FINGERPRINT when set.

  buildinfo_check.py RELEASE-DIR
"""

import hashlib
import json
import os
import subprocess
import sys

from debian import deb822

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def release_packages():
    """The (name, architecture or None) of each package the list gives the release's build."""
    wanted = []
    with open(os.path.join(SOURCE, "release", "build-packages.txt"), encoding="utf-8") as handle:
        for line in handle:
            fields = line.split("#", 1)[0].split()
            if fields and fields[1] in ("release", "windows", "windows-x64", "windows-arm64"):
                name, _, arch = fields[0].partition(":")
                wanted.append((name, arch or None))
    return wanted


def installed_version(name, arch):
    query = f"{name}:{arch}" if arch else name
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}\n", query], capture_output=True, text=True).stdout.split("\n")[0]


def signature_problems(path, key_file, fingerprint):
    """What is wrong with path's clearsignature, checked by gpgv against key_file alone."""
    with open(path, encoding="utf-8") as handle:
        if handle.readline() != "-----BEGIN PGP SIGNED MESSAGE-----\n":
            return [f"{os.path.basename(path)} is not clearsigned, in a signed release"]
    read, write = os.pipe()
    run = subprocess.run(["gpgv", "--status-fd", str(write), "--keyring", key_file, path],
                         pass_fds=(write,), capture_output=True, text=True)
    os.close(write)
    with os.fdopen(read, encoding="utf-8") as handle:
        signers = [line.split()[-1] for line in handle if line.split()[1:2] == ["VALIDSIG"]]
    if run.returncode != 0 or not signers:
        return [f"{os.path.basename(path)}'s signature does not verify against {key_file}: {run.stderr.strip()}"]
    if fingerprint and signers != [fingerprint.upper()]:
        return [f"{os.path.basename(path)} is signed by {signers}, not {fingerprint}"]
    return []


def main(release, fingerprint=None):
    """The problems of the .buildinfo in release, as lines to print."""
    found = sorted(n for n in os.listdir(release) if n.endswith(".buildinfo"))
    if len(found) != 1:
        return [f"the release holds the .buildinfo files {found}, want one"]
    name = found[0]
    path = os.path.join(release, name)
    problems = []
    with open(path, encoding="utf-8") as handle:
        info = deb822.BuildInfo(handle)
    version = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(SOURCE, "docs", "changelog"), "-SVersion"],
                             check=True, capture_output=True, text=True).stdout.strip()
    for field, want in [("Format", "1.0"), ("Source", "randexit"), ("Version", version)]:
        if info.get(field) != want:
            problems.append(f"{name}: {field} is {info.get(field)!r}, want {want!r}")
    if not info.get("Build-Date"):
        problems.append(f"{name}: no Build-Date")

    artifacts = sorted(n for n in os.listdir(release) if n.endswith((".deb", ".zip")))
    listed = {entry["name"]: entry for entry in info.get("Checksums-Sha256", [])}
    if sorted(listed) != artifacts:
        problems.append(f"{name}: Checksums-Sha256 lists {sorted(listed)}, the release holds {artifacts}")
    for artifact in artifacts:
        if artifact not in listed:
            continue
        with open(os.path.join(release, artifact), "rb") as handle:
            data = handle.read()
        if (listed[artifact]["sha256"], int(listed[artifact]["size"])) != (hashlib.sha256(data).hexdigest(), len(data)):
            problems.append(f"{name}: {artifact}'s checksum or size is not the file's")

    recorded = {}
    for alternatives in info.relations["installed-build-depends"]:
        for relation in alternatives:
            recorded[(relation["name"], relation["archqual"])] = (relation["version"] or ("", ""))[1]
    for package, arch in release_packages():
        what = f"{package}:{arch}" if arch else package
        if (package, arch) not in recorded:
            problems.append(f"{name}: Installed-Build-Depends does not name {what}")
        elif recorded[(package, arch)] != installed_version(package, arch):
            problems.append(f"{name}: {what} at {recorded[(package, arch)]}, dpkg says {installed_version(package, arch)!r}")

    with open(os.path.join(release, "randexit.cdx.json"), encoding="utf-8") as handle:
        bom = json.load(handle)
    named = [r.get("url") for r in bom["metadata"]["component"].get("externalReferences", []) if r.get("type") == "build-meta"]
    if named != [name]:
        problems.append(f"the bill's build-meta references are {named}, not {name}")
    with open(os.path.join(release, "SHA256SUMS"), encoding="utf-8") as handle:
        if any(line.rstrip("\n").endswith(f" {name}") for line in handle):
            problems.append(f"SHA256SUMS lists {name}, which no rebuild gives back")

    key_file = os.path.join(release, "randexit-release-key.gpg")
    if os.path.exists(key_file):
        problems.extend(signature_problems(path, key_file, fingerprint))
    return problems


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: buildinfo_check.py RELEASE-DIR")
    problems = main(sys.argv[1], os.environ.get("FINGERPRINT"))
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    sys.exit(1 if problems else 0)
