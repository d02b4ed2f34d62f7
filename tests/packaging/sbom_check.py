"""Checks a release's CycloneDX bill of materials against the release and
this machine: the artifacts' and programs' hashes, and for each program the
statically linked components with the versions dpkg reports.

  sbom_check.py RELEASE-DIR
"""

import hashlib
import io
import json
import os
import subprocess
import sys
import tarfile
import zipfile

release = sys.argv[1]
bom = json.load(open(os.path.join(release, "randexit.cdx.json")))
problems = []


def check(condition, what):
    if not condition:
        problems.append(what)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


check(bom.get("bomFormat") == "CycloneDX" and bom.get("specVersion") == "1.5", "not CycloneDX 1.5")
check(bom.get("serialNumber", "").startswith("urn:uuid:"), "no serial number")
check(bom["metadata"]["component"]["name"] == "randexit", "the project is not named")
by_ref = {c["bom-ref"]: c for c in bom["components"]}
depends = {d["ref"]: d["dependsOn"] for d in bom["dependencies"]}


def program_bytes(artifact):
    """The tool's bytes as the artifact holds them."""
    path = os.path.join(release, artifact)
    if artifact.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return next(archive.read(n) for n in archive.namelist() if n.endswith("/randexit.exe"))
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return archive.extractfile("./usr/bin/randexit").read()


artifacts = [c for c in bom["components"] if c["type"] == "file"]
check(len(artifacts) == len([n for n in os.listdir(release) if n.endswith((".deb", ".zip"))]), "not every artifact is listed")
wanted = {".deb": {"gcc-12"}, ".zip": {"mingw-w64", "gcc-mingw-w64"}}
for artifact in artifacts:
    name = artifact["name"]
    check(artifact["hashes"][0]["content"] == sha256(open(os.path.join(release, name), "rb").read()),
          f"{name}: hash is not the file's")
    program = artifact["components"][0]
    check(program["hashes"][0]["content"] == sha256(program_bytes(name)), f"{name}: the program's hash is not its own")
    linked = [by_ref[ref] for ref in depends.get(program["bom-ref"], [])]
    names = {c["name"] for c in linked}
    want = set(wanted[os.path.splitext(name)[1]])
    if name.endswith(".deb"):
        # A static tool records its C library in the package, and so must the bill.
        built_using = subprocess.run(["dpkg-deb", "-f", os.path.join(release, name), "Static-Built-Using"],
                                     capture_output=True, text=True).stdout
        want.update(entry.split()[0] for entry in built_using.split(",") if entry.strip())
    check(want <= names, f"{name}: linked components {sorted(names)}, want {sorted(want)}")
    for component in linked:
        binary, version, arch = next(p["value"] for p in component["properties"]
                                     if p["name"] == "randexit:debian-package").split()
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Version}", binary], capture_output=True,
                                   text=True).stdout
        check(version == installed, f"{component['name']}: version {version}, dpkg says {installed}")
        check(component["purl"].startswith(f"pkg:deb/debian/{binary}@"), f"{component['name']}: purl {component['purl']}")

for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
