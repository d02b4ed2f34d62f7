"""Writes the release's CycloneDX 1.5 bill of materials: the project, each
artifact with the program inside it, and every component the link of that
program pulled in from other projects, with the versions this machine's
dpkg reports. Same inputs, same bytes: no clock and no random serial number.

  sbom.py OUTPUT EPOCH ARTIFACT PROJECT-JSON PROGRAM [ARTIFACT PROJECT-JSON PROGRAM ...]

PROJECT-JSON is the project.json of the build tree that made the artifact;
PROGRAM is the program the artifact holds (a signed copy, for instance).
"""

import datetime
import hashlib
import json
import os
import subprocess
import sys
import urllib.parse
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkage  # noqa: E402
import notices  # noqa: E402


def sha256(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def dpkg_field(binary, name):
    return subprocess.run(["dpkg-query", "-W", f"-f=${{{name}}}", binary], check=True, capture_output=True,
                          text=True).stdout


def licences(component):
    """The licence names of the copyright paragraphs that govern the linked
    code, where the package's copyright file is machine-readable."""
    path = linkage.copyright_file(component)
    with open(path, encoding="utf-8") as handle:
        copyright = notices.parse_dep5(handle.read())
    if copyright is None:
        return [], path
    names = []
    for paragraph in notices.governing_paragraphs(copyright, component):
        name = notices.licence_name(paragraph)
        if name not in names:
            names.append(name)
    return [{"license": {"name": name}} for name in names], path


def main(output, epoch, *triples):
    if not triples or len(triples) % 3 != 0:
        sys.exit("usage: sbom.py OUTPUT EPOCH ARTIFACT PROJECT-JSON PROGRAM [...]")
    with open(triples[1], encoding="utf-8") as handle:
        facts = json.load(handle)
    version = facts["version"]
    project = {"type": "application", "bom-ref": facts["name"], "name": facts["name"], "version": version,
               "description": facts["description"], "licenses": [{"license": {"id": facts["license"]}}],
               "supplier": {"name": facts["vendor"]}}
    components, dependencies, linked = [], [], {}
    program_refs = []
    for artifact, project_file, program in zip(triples[0::3], triples[1::3], triples[2::3]):
        with open(project_file, encoding="utf-8") as handle:
            record = json.load(handle)["link_record"]
        name = os.path.basename(program)
        program_ref = f"randexit/{os.path.basename(artifact)}/{name}"
        program_refs.append(program_ref)
        inside = {"type": "application", "bom-ref": program_ref, "name": name, "version": version,
                  "hashes": [{"alg": "SHA-256", "content": sha256(program)}]}
        components.append({"type": "file", "bom-ref": f"file/{os.path.basename(artifact)}",
                           "name": os.path.basename(artifact), "version": version,
                           "hashes": [{"alg": "SHA-256", "content": sha256(artifact)}], "components": [inside]})
        refs = []
        for component in linkage.components(record):
            binary = component.binaries[0].split(":")[0]
            arch = dpkg_field(binary, "Architecture")
            binary_version = dpkg_field(binary, "Version")
            # Package URL: the binary package the code came from, its version percent-encoded.
            ref = f"pkg:deb/debian/{binary}@{urllib.parse.quote(binary_version, safe='.-~')}?arch={arch}"
            refs.append(ref)
            if ref in linked:
                continue
            found, copyright_file = licences(component)
            entry = {"type": "library", "bom-ref": ref, "name": component.source, "version": component.version,
                     "description": f"{binary}: {dpkg_field(binary, 'binary:Summary')}", "purl": ref}
            if found:
                entry["licenses"] = found
            entry["properties"] = [
                {"name": "randexit:debian-package", "value": f"{binary} {binary_version} {arch}"},
                {"name": "randexit:linked", "value": "static"},
                {"name": "randexit:copyright-file", "value": copyright_file},
                {"name": "randexit:linked-in", "value": linkage.linked_in(component)},
            ]
            linked[ref] = entry
        dependencies.append({"ref": program_ref, "dependsOn": sorted(refs)})
    components.extend(linked[ref] for ref in sorted(linked))
    dependencies.insert(0, {"ref": facts["name"], "dependsOn": program_refs})
    content = {"version": 1,
               "metadata": {"timestamp": datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
                            .strftime("%Y-%m-%dT%H:%M:%SZ"), "component": project},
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
