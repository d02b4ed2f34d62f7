"""Writes the release's CycloneDX 1.5 bill of materials: the project, the
source tarball, each artifact with the program inside it, and every
component the link of that program pulled in from other projects; as its
tools (CycloneDX: the tools that made the BOM), this script, the Debian
packages of the interpreter that runs it and of the dpkg-query that reports
the versions, and osslsigncode where it read a signed exe. The build's own
environment is the release's .buildinfo, which the project's
externalReferences name (type build-meta). Same inputs, same bytes: no
clock and no random serial number.

  sbom.py OUTPUT EPOCH [--buildinfo NAME] [--source TARBALL] ARTIFACT PROJECT-JSON PROGRAM [...]

PROJECT-JSON is the project.json of the build tree that made the artifact;
PROGRAM is the program the artifact holds: the tree's own, or a copy that
osslsigncode signed, which the bill then records as derived from the tree's
(pedigree.ancestors, with the unsigned exe's hash, which osslsigncode
remove-signature gives back).
"""

import datetime
import hashlib
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkage  # noqa: E402
import notices  # noqa: E402


def sha256(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def installed_package(binary):
    """The one installed instance of binary (a name, or name:arch as dpkg -S
    gives it) as (name, version, architecture, summary); LookupError when the
    name alone matches the instances of several architectures."""
    lines = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Version}\t${Architecture}\t${binary:Summary}\n", binary],
                           check=True, capture_output=True, text=True).stdout.splitlines()
    if len(lines) != 1:
        raise LookupError(f"{binary} names {len(lines)} installed packages; give it as name:architecture")
    return tuple(lines[0].split("\t", 3))


def distribution(release=None):
    """The vendor and the purl distro qualifier of this machine's system, from
    os-release: ("debian", "debian-12"); the codename stands for the release
    where VERSION_ID is missing (testing, unstable), and None for both where
    os-release does not say."""
    if release is None:
        try:
            release = platform.freedesktop_os_release()
        except OSError:
            release = {}
    vendor = release.get("ID", "").lower() or None
    if vendor and release.get("VERSION_ID"):
        return vendor, f"{vendor}-{release['VERSION_ID']}"
    return vendor, release.get("VERSION_CODENAME") or None


def _purl_encode(text):
    """A purl component percent-encoded but its letters, digits, ".-_~" and ":"."""
    return urllib.parse.quote(text, safe=":")


def _purl_qualifiers(qualifiers):
    pairs = sorted(f"{key.lower()}={_purl_encode(value)}" for key, value in qualifiers.items() if value)
    return f"?{'&'.join(pairs)}" if pairs else ""


def deb_purl(vendor, name, version, **qualifiers):
    """The canonical package URL of a Debian package: vendor and name in lower
    case, every component percent-encoded but its letters, digits, ".-_~" and
    ":", and the qualifiers that have a value sorted."""
    return f"pkg:deb/{_purl_encode(vendor.lower())}/{_purl_encode(name.lower())}@{_purl_encode(version)}" + \
        _purl_qualifiers(qualifiers)


def own_purl(name, version, file_name, arch=None):
    """The canonical package URL of one of the project's own files: the purl
    spec's generic type, since no distribution ships it, told apart by its
    processor and file name."""
    return f"pkg:generic/{_purl_encode(name.lower())}@{_purl_encode(version)}" + \
        _purl_qualifiers({"arch": arch, "file_name": file_name})


def debian_tool(vendor, distro, path, used_for):
    """metadata.tools' entry for the Debian package that installed path, at its version, with what it did for the bill."""
    binary, version, arch, _ = installed_package(linkage.owning_package(path))
    return {"type": "application", "name": binary, "version": version,
            "purl": deb_purl(vendor, binary, version, arch=arch, distro=distro),
            "properties": [{"name": "randexit:debian-package", "value": f"{binary} {version} {arch}"},
                           {"name": "randexit:used-for", "value": used_for}]}


def bom_tools(version, vendor, distro, signed):
    """metadata.tools.components: what made this bill, by name; osslsigncode
    only when signed names exes it took a signature off."""
    tools = [{"type": "application", "name": "sbom.py", "version": version,
              "description": "randexit's release/sbom.py, which wrote this bill",
              "properties": [{"name": "randexit:used-for", "value": "writes the bill"}]},
             debian_tool(vendor, distro, os.path.realpath(sys.executable), f"runs sbom.py (Python {platform.python_version()})"),
             debian_tool(vendor, distro, shutil.which("dpkg-query"), "reports the version of each Debian package the bill names")]
    if signed:
        tools.append(debian_tool(vendor, distro, shutil.which("osslsigncode"),
                                 f"takes the signature off {', '.join(signed)} for the unsigned ancestor's hash (remove-signature)"))
    return sorted(tools, key=lambda tool: tool["name"])


def unsigned_original(program, built):
    """The bytes of built, the exe as its tree built it, when program is a
    copy of it that osslsigncode signed: osslsigncode remove-signature gives
    them back exactly; None when program is built itself. SystemExit when
    program is neither."""
    with open(program, "rb") as handle:
        data = handle.read()
    with open(built, "rb") as handle:
        original = handle.read()
    if data == original:
        return None
    signer = shutil.which("osslsigncode")
    if signer is None:
        sys.exit(f"sbom: {program} is not {built}, and osslsigncode, which would take its signature off, is not installed")
    with tempfile.TemporaryDirectory() as work:
        unsigned = os.path.join(work, "unsigned.exe")
        run = subprocess.run([signer, "remove-signature", "-in", program, "-out", unsigned], capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(unsigned):
            sys.exit(f"sbom: {program} is not {built}, and carries no signature that osslsigncode can take off")
        with open(unsigned, "rb") as handle:
            if handle.read() != original:
                sys.exit(f"sbom: {program} without its signature is not {built}")
    return original


def licences(component):
    """The licences of the linked code, by SPDX id or expression where SPDX
    has one, else by the copyright file's name for it, and the copyright file
    they were read from."""
    found = []
    for terms in notices.linked_terms(component):
        if terms.spdx is None:
            found.append({"license": {"name": terms.licence}})
        elif " " in terms.spdx:
            found.append({"expression": terms.spdx})
        else:
            found.append({"license": {"id": terms.spdx}})
    return found, linkage.copyright_file(component)


def main(output, epoch, *triples):
    tarball = buildinfo = None
    if triples[:1] == ("--buildinfo",):
        buildinfo, triples = triples[1], triples[2:]
    if triples[:1] == ("--source",):
        tarball, triples = triples[1], triples[2:]
    if not triples or len(triples) % 3 != 0:
        sys.exit("usage: sbom.py OUTPUT EPOCH [--buildinfo NAME] [--source TARBALL] ARTIFACT PROJECT-JSON PROGRAM [...]")
    with open(triples[1], encoding="utf-8") as handle:
        facts = json.load(handle)
    version = facts["version"]
    project = {"type": "application", "bom-ref": facts["name"], "name": facts["name"], "version": version,
               "description": facts["description"], "licenses": [{"license": {"id": facts["license"]}}],
               "supplier": {"name": facts["vendor"]}}
    if buildinfo is not None:
        # By name only: its Build-Date is the clock's, so its hash would make
        # the bill differ at every rebuild.
        project["externalReferences"] = [{"type": "build-meta", "url": buildinfo,
                                          "comment": "the release's Debian .buildinfo, beside this bill: "
                                                     "the build's environment, by dpkg-genbuildinfo"}]
    components, dependencies, linked = [], [], {}
    program_refs, signed = [], []
    vendor, distro = distribution()
    vendor = vendor or "debian"
    if tarball is not None:
        file_name = os.path.basename(tarball)
        components.append({"type": "file", "bom-ref": f"file/{file_name}", "name": file_name, "version": version,
                           "description": "the source of the release: git archive of the commit it was built from",
                           "hashes": [{"alg": "SHA-256", "content": sha256(tarball)}],
                           "purl": own_purl(facts["name"], version, file_name)})
    for artifact, project_file, program in zip(triples[0::3], triples[1::3], triples[2::3]):
        with open(project_file, encoding="utf-8") as handle:
            tree = json.load(handle)
        record = tree["link_record"]
        name = os.path.basename(program)
        program_ref = f"randexit/{os.path.basename(artifact)}/{name}"
        program_refs.append(program_ref)
        inside = {"type": "application", "bom-ref": program_ref, "name": name, "version": version,
                  "hashes": [{"alg": "SHA-256", "content": sha256(program)}],
                  "purl": own_purl(facts["name"], version, name, tree["architecture"]),
                  "properties": [{"name": "randexit:architecture", "value": tree["architecture"]}]}
        # A signed exe's ancestor is the exe as built, which a rebuild gives
        # and osslsigncode remove-signature gives back from the signed copy.
        original = unsigned_original(program, tree["program"])
        if original is not None:
            inside["pedigree"] = {
                "ancestors": [{"type": "application", "bom-ref": f"{program_ref}/unsigned", "name": name,
                               "version": version, "hashes": [{"alg": "SHA-256", "content": hashlib.sha256(original).hexdigest()}],
                               "description": f"{name} as built, before it was signed: what a rebuild gives"}],
                "notes": f"{name} signed with Authenticode by osslsigncode; osslsigncode remove-signature -in {name} "
                         "-out unsigned.exe gives back its ancestor, byte for byte"}
            signed.append(f"{name} ({tree['architecture']})")
        components.append({"type": "file", "bom-ref": f"file/{os.path.basename(artifact)}",
                           "name": os.path.basename(artifact), "version": version,
                           "hashes": [{"alg": "SHA-256", "content": sha256(artifact)}],
                           "purl": own_purl(facts["name"], version, os.path.basename(artifact), tree["architecture"]),
                           "components": [inside]})
        refs = []
        for component in linkage.components(record):
            binary, binary_version, arch, summary = installed_package(component.binaries[0])
            # Package URL: the binary package the code came from, at its version.
            ref = deb_purl(vendor, binary, binary_version, arch=arch, distro=distro)
            refs.append(ref)
            if ref in linked:
                continue
            found, copyright_file = licences(component)
            entry = {"type": "library", "bom-ref": ref, "name": binary, "version": binary_version,
                     "description": summary, "purl": ref}
            if found:
                entry["licenses"] = found
            entry["properties"] = [
                {"name": "randexit:debian-package", "value": f"{binary} {binary_version} {arch}"},
                {"name": "randexit:debian-source", "value": f"{component.source} {component.version}"},
                {"name": "randexit:linked", "value": "static"},
                {"name": "randexit:copyright-file", "value": copyright_file},
                {"name": "randexit:linked-in", "value": linkage.linked_in(component)},
            ]
            linked[ref] = entry
        dependencies.append({"ref": program_ref, "dependsOn": sorted(refs)})
    components.extend(linked[ref] for ref in sorted(linked))
    dependencies.insert(0, {"ref": facts["name"], "dependsOn": program_refs})
    tools = bom_tools(version, vendor, distro, signed)
    content = {"version": 1,
               "metadata": {"timestamp": datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
                            .strftime("%Y-%m-%dT%H:%M:%SZ"), "tools": {"components": tools}, "component": project},
               "components": components, "dependencies": dependencies}
    # A serial number that names these contents: a UUID derived from them.
    digest = hashlib.sha256(json.dumps(content, sort_keys=True).encode()).hexdigest()
    bom = {"bomFormat": "CycloneDX", "specVersion": "1.5",
           "serialNumber": f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, 'randexit:' + digest)}", **content}
    with open(output, "w", encoding="utf-8") as handle:
        json.dump(bom, handle, indent=2)
        handle.write("\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
