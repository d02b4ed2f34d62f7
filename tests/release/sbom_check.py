"""Checks a release's CycloneDX bill of materials against CycloneDX's own
schema (sbom_validate.js, with the validator from npm), the release and this
machine: the artifacts' and programs' hashes and processors, for each
program the statically linked components with the versions dpkg reports,
the licences of the project and of every library, the tools that made the
bill, and its reference to the release's .buildinfo.

  sbom_check.py RELEASE-DIR PROJECT-JSON

PROJECT-JSON is a project.json of one of the release's trees, whose table of
processors names each zip's processor.
"""

import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from urllib.parse import quote

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release"))
from pe_machine import pe_machine  # noqa: E402
import project as project_json  # noqa: E402


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def program_bytes(release, artifact):
    """The tool's bytes as the artifact in release holds them."""
    path = os.path.join(release, artifact)
    if artifact.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return next(archive.read(n) for n in archive.namelist() if n.endswith("/randexit.exe"))
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return archive.extractfile("./usr/bin/randexit").read()


def signature_removed(exe):
    """The exe's bytes without its Authenticode signature, as osslsigncode
    remove-signature gives them, or None when it carries none."""
    import pefile
    security = pefile.PE(data=exe, fast_load=True).OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    if security.Size == 0:
        return None
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "signed.exe"), "wb") as handle:
            handle.write(exe)
        subprocess.run(["osslsigncode", "remove-signature", "-in", os.path.join(work, "signed.exe"),
                        "-out", os.path.join(work, "unsigned.exe")], check=True, capture_output=True)
        with open(os.path.join(work, "unsigned.exe"), "rb") as handle:
            return handle.read()


def signing_problems(bom, artifact, exe):
    """What is wrong with what the bill says of a zip's exe and its
    signature: a signed exe derives (pedigree.ancestors) from exactly the
    unsigned bytes that osslsigncode remove-signature gives back, and
    osslsigncode, at the version dpkg reports, is a tool that took its
    signature off for the bill; an unsigned exe has no ancestor."""
    program = artifact["components"][0]
    arch = next(p["value"] for p in program["properties"] if p["name"] == "randexit:architecture")
    unsigned = signature_removed(exe)
    ancestors = program.get("pedigree", {}).get("ancestors", [])
    if unsigned is None:
        return [f"{artifact['name']}: an unsigned exe with ancestors {ancestors}"] if ancestors else []
    problems = []
    hashes = [h["content"] for a in ancestors for h in a.get("hashes", []) if h.get("alg") == "SHA-256"]
    if hashes != [sha256(unsigned)]:
        problems.append(f"{artifact['name']}: the signed exe's ancestors' hashes are {hashes}, "
                        f"the exe without its signature {sha256(unsigned)}")
    signer = [t for t in bom["metadata"]["tools"]["components"] if t["name"] == "osslsigncode"]
    installed = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "osslsigncode"], capture_output=True, text=True).stdout
    role = f"{program['name']} ({arch})"
    if not any(t["version"] == installed and role in next(p["value"] for p in t["properties"] if p["name"] == "randexit:used-for")
               for t in signer):
        problems.append(f"{artifact['name']}: no tool osslsigncode {installed} that {role}: {signer}")
    return problems



# SPDX identifiers of the DEP-5 short names that have one, as the
# machine-readable copyright format (DEP-5) pairs them.
SPDX_OF_DEP5 = {"Expat": "MIT", "MIT": "MIT", "BSD-2-clause": "BSD-2-Clause", "BSD-3-clause": "BSD-3-Clause",
                "ISC": "ISC", "Apache-2.0": "Apache-2.0", "Zlib": "Zlib"}


def licence_problems(bom):
    """What is wrong with the bill's licences: the project and every library
    carry at least one, each an SPDX id, a name or an expression that is not
    empty; a licence of a library whose Debian copyright file is
    machine-readable is one that a License field of that file names, by its
    SPDX id wherever SPDX has one and by its name only where it has none."""
    problems = []
    for component in [bom["metadata"]["component"]] + [c for c in bom["components"] if c["type"] == "library"]:
        what = component["bom-ref"]
        licences = component.get("licenses") or []
        if not licences:
            problems.append(f"{what}: no licence")
        for licence in licences:
            named = licence.get("expression") or licence.get("license", {}).get("id") or \
                licence.get("license", {}).get("name")
            if not isinstance(named, str) or not named.strip():
                problems.append(f"{what}: a licence that names nothing: {licence}")
        path = next((p["value"] for p in component.get("properties", []) if p["name"] == "randexit:copyright-file"), None)
        if path is None:
            continue
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
        if not text.startswith("Format:"):
            continue
        stated = set(re.findall(r"^License:[ \t]*(.*?)[ \t]*$", text, re.MULTILINE))
        for licence in licences:
            name, spdx = licence.get("license", {}).get("name"), licence.get("license", {}).get("id")
            if isinstance(name, str) and name.strip() and name not in stated:
                problems.append(f"{what}: licence {name!r} is not one that {path} names")
            if name in SPDX_OF_DEP5:
                problems.append(f"{what}: licence {name!r} by name, not by its SPDX id {SPDX_OF_DEP5[name]}")
            if spdx is not None and spdx not in {SPDX_OF_DEP5.get(n) for n in stated}:
                problems.append(f"{what}: licence {spdx} is not the SPDX id of one that {path} names")
    return problems


def tool_problems(bom, signed):
    """What is wrong with metadata.tools, which CycloneDX defines as the tools
    that made the BOM: exactly sbom.py at the project's version, the Debian
    packages of /usr/bin/python3 and of dpkg-query, and osslsigncode when an
    exe is signed, each Debian one at the version this machine's dpkg reports,
    with its Debian purl; none of the compilers or linkers that built the
    release, whose record is the .buildinfo."""
    tools = bom["metadata"].get("tools")
    if not isinstance(tools, dict) or not tools.get("components"):
        return ["metadata.tools names no tool in the object form (tools.components)"]
    problems = []
    owner = {}
    for path in [os.path.realpath("/usr/bin/python3"), "/usr/bin/dpkg-query"] + (["/usr/bin/osslsigncode"] if signed else []):
        found = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True).stdout.split(":")[0]
        owner[found] = path
    want = sorted(["sbom.py"] + list(owner))
    names = sorted(t["name"] for t in tools["components"])
    if names != want:
        problems.append(f"metadata.tools names {names}, want {want}")
    for tool in tools["components"]:
        if tool["name"] == "sbom.py":
            if tool.get("version") != bom["metadata"]["component"]["version"]:
                problems.append(f"tool sbom.py at {tool.get('version')}, not the project's version")
            continue
        binary, version, arch = next(p["value"] for p in tool["properties"] if p["name"] == "randexit:debian-package").split()
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Version}", f"{binary}:{arch}"], capture_output=True, text=True).stdout
        if (tool["name"], tool["version"]) != (binary, installed):
            problems.append(f"tool {tool['name']} {tool['version']}: dpkg says {binary}:{arch} is {installed!r}")
        if not tool.get("purl", "").startswith(f"pkg:deb/debian/{quote(binary, safe=':')}@{quote(version, safe=':')}?arch={arch}&distro="):
            problems.append(f"tool {binary}: purl {tool.get('purl')}")
    return problems


def buildinfo_problems(bom, release):
    """What is wrong with the bill's reference to the release's .buildinfo:
    the project names the one in release (release.sh writes one; a release
    put together by hand may have none) by file name, as build-meta, and no
    hash in the bill is the .buildinfo's (a rebuild would change it)."""
    present = sorted(n for n in os.listdir(release) if n.endswith(".buildinfo"))
    named = [r.get("url") for r in bom["metadata"]["component"].get("externalReferences", []) if r.get("type") == "build-meta"]
    problems = [] if named == present else \
        [f"the project's build-meta references are {named}, the release's .buildinfo files {present}"]
    text = json.dumps(bom)
    for name in present:
        with open(os.path.join(release, name), "rb") as handle:
            if sha256(handle.read()) in text:
                problems.append(f"the bill holds the hash of {name}")
    return problems


def main(release, project):
    """The problems of the bill of materials in release, as lines to print."""
    bom = json.load(open(os.path.join(release, "randexit.cdx.json")))
    problems = licence_problems(bom)

    def check(condition, what):
        if not condition:
            problems.append(what)

    schema = subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)), "sbom_validate.js"),
                             os.path.join(release, "randexit.cdx.json")], capture_output=True, text=True)
    check(schema.returncode == 0, f"CycloneDX's schema: {schema.stderr.strip()}")
    check(bom.get("bomFormat") == "CycloneDX" and bom.get("specVersion") == "1.5", "not CycloneDX 1.5")
    check(bom.get("serialNumber", "").startswith("urn:uuid:"), "no serial number")
    check(bom["metadata"]["component"]["name"] == "randexit", "the project is not named")
    by_ref = {c["bom-ref"]: c for c in bom["components"]}
    depends = {d["ref"]: d["dependsOn"] for d in bom["dependencies"]}

    version = bom["metadata"]["component"]["version"]
    files = [c for c in bom["components"] if c["type"] == "file"]
    artifacts = [c for c in files if not c["name"].endswith(".tar.gz")]
    check(len(artifacts) == len([n for n in os.listdir(release) if n.endswith((".deb", ".zip"))]), "not every artifact is listed")
    # The source tarball, when the release has one, with its hash.
    tarballs = sorted(n for n in os.listdir(release) if n.endswith(".tar.gz"))
    listed = [c for c in files if c["name"].endswith(".tar.gz")]
    check([c["name"] for c in listed] == tarballs, f"source tarballs listed {[c['name'] for c in listed]}, in the release {tarballs}")
    for component in listed:
        check(component["hashes"][0]["content"] == sha256(open(os.path.join(release, component["name"]), "rb").read()),
              f"{component['name']}: hash is not the file's")
        check(component.get("purl") == f"pkg:generic/randexit@{quote(version)}?file_name={quote(component['name'])}",
              f"{component['name']}: purl {component.get('purl')}")
    # Each of the project's own files and programs has a purl of its own, of
    # the generic type (no distribution ships them), naming its processor and file.
    own = [(c, a) for a in artifacts for c in (a, a["components"][0])]
    for component, artifact in own:
        architecture = next(p["value"] for p in artifact["components"][0]["properties"] if p["name"] == "randexit:architecture")
        want = f"pkg:generic/randexit@{quote(version)}?arch={quote(architecture)}&file_name={quote(component['name'])}"
        check(component.get("purl") == want, f"{component['name']} in {artifact['name']}: purl {component.get('purl')}, want {want}")
    purls = [c.get("purl") for c, _ in own] + [c.get("purl") for c in listed]
    check(len(set(purls)) == len(purls), f"two of the project's own components share a purl: {purls}")
    signed = any(n.endswith(".zip") and signature_removed(program_bytes(release, n)) is not None
                 for n in os.listdir(release))
    problems.extend(tool_problems(bom, signed))
    problems.extend(buildinfo_problems(bom, release))
    machine = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip()
    for artifact in artifacts:
        name = artifact["name"]
        check(artifact["hashes"][0]["content"] == sha256(open(os.path.join(release, name), "rb").read()),
              f"{name}: hash is not the file's")
        program = artifact["components"][0]
        check(program["hashes"][0]["content"] == sha256(program_bytes(release, name)), f"{name}: the program's hash is not its own")
        linked = [by_ref[ref] for ref in depends.get(program["bom-ref"], [])]
        sources = {c["bom-ref"]: next((p["value"] for p in c.get("properties", []) if p["name"] == "randexit:debian-source"), "")
                   for c in linked}
        check(all(sources.values()), f"{name}: a linked component names no Debian source package")
        names = {source.split(" ")[0] for source in sources.values()}
        architecture = next((p["value"] for p in program.get("properties", []) if p["name"] == "randexit:architecture"), None)
        if name.endswith(".zip"):
            # The processor the bill names is the one the zip's name and the exe's COFF header name.
            labelled = next((names["winget"] for _, names in project_json.windows_processors(project)
                             if name.endswith(f"-{names['zip']}.zip")), None)
            exe_machine = pe_machine(program_bytes(release, name))
            problems.extend(signing_problems(bom, artifact, program_bytes(release, name)))
            check(architecture == labelled == exe_machine,
                  f"{name}: the program's architecture is {architecture}, the zip's {labelled}, the exe's {exe_machine}")
            # The exe links no runtime library: nothing of another project's is in it.
            check(not names, f"{name}: the exe holds components of {sorted(names)}, want none")
            want = set()
        else:
            label = subprocess.run(["dpkg-deb", "-f", os.path.join(release, name), "Architecture"], check=True,
                                   capture_output=True, text=True).stdout.strip()
            check(architecture == label and name.endswith(f"_{label}.deb"),
                  f"{name}: the program's architecture is {architecture}, the package's {label}")
            # GCC's start files come from gcc-12 natively, from gcc-12-cross for another processor.
            want = {"gcc-12" if label == machine else "gcc-12-cross"}
        if name.endswith(".deb"):
            # A static tool records its C library in the package, and so must the bill.
            built_using = subprocess.run(["dpkg-deb", "-f", os.path.join(release, name), "Static-Built-Using"],
                                         capture_output=True, text=True).stdout
            want.update(entry.split()[0] for entry in built_using.split(",") if entry.strip())
        check(want <= names, f"{name}: linked components {sorted(names)}, want {sorted(want)}")
        for component in linked:
            binary, version, arch = next(p["value"] for p in component["properties"]
                                         if p["name"] == "randexit:debian-package").split()
            installed = subprocess.run(["dpkg-query", "-W", "-f=${Version} ${Architecture}\n", f"{binary}:{arch}"],
                                       capture_output=True, text=True).stdout
            check(installed == f"{version} {arch}\n", f"{binary}: version {version} {arch}, dpkg says {installed!r}")
            check((component["name"], component["version"]) == (binary, version),
                  f"{binary}: named {component['name']} {component['version']}, not as the package")
            check(component["purl"].startswith(f"pkg:deb/debian/{binary}@{quote(version, safe=':')}?arch={arch}&distro="),
                  f"{binary}: purl {component['purl']}")
    return problems


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: sbom_check.py RELEASE-DIR PROJECT-JSON")
    found = main(sys.argv[1], project_json.load(sys.argv[2]))
    for problem in found:
        print("FAIL:", problem, file=sys.stderr)
    sys.exit(1 if found else 0)
