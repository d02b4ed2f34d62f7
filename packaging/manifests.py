#!/usr/bin/env python3
"""Writes the Windows package managers' manifests for a release, from the zip
in it: winget's three files (version, installer, default locale) and Scoop's
one. RELEASE-URL is the base address where the release will be hosted.

  manifests.py RELEASE-DIR PROJECT-JSON RELEASE-URL

PROJECT-JSON is the Windows build tree's project.json: the publisher, licence,
version and description come from there.

Both install the zip's one folder and put randexit.exe itself on PATH: winget
as a portable command, Scoop with env_add_path. Scoop's bin would put a shim
in front of the exe, and the shim exits 1 when it fails itself, which a batch
file could not tell from the number 1.
"""

import hashlib
import json
import os
import re
import sys
import zipfile

IDENTIFIER = "Randexit.Randexit"
MANIFEST_VERSION = "1.6.0"
LONG = ("randexit draws eight bytes from Windows' cryptographic random generator and returns a number of at most "
        "nine digits, composed from the first four, as its exit status, for batch files to read from %ERRORLEVEL%. "
        "A failed draw ends with -1, never with a number. It reads no arguments, environment or files.")


def yaml(fields):
    """YAML for a mapping of scalars, lists of scalars, and lists of mappings;
    every string double-quoted as JSON, which YAML reads the same."""
    lines = ["# Written by randexit's packaging/manifests.py.",
             f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{fields['ManifestType']}.{MANIFEST_VERSION}.schema.json"]
    for key, value in fields.items():
        if isinstance(value, list):
            lines.append(f"{key}:")
            for item in value:
                if isinstance(item, dict):
                    first = True
                    for k, v in item.items():
                        lines.append(f"{'  - ' if first else '    '}{k}: {json.dumps(v)}")
                        first = False
                else:
                    lines.append(f"  - {json.dumps(item)}")
        else:
            lines.append(f"{key}: {json.dumps(value)}")
    return "\n".join(lines) + "\n"


def main(release, project_file, url):
    with open(project_file, encoding="utf-8") as handle:
        project = json.load(handle)
    if not re.match(r"^https?://[^\s]+$", url):
        sys.exit(f"manifests: RELEASE_URL must be an http or https address, not {url!r}")
    version = project["version"]
    name = f"randexit-{version}-win64.zip"
    zips = [os.path.join(release, name)]
    if not os.path.isfile(zips[0]):
        sys.exit(f"manifests: no {name} in {release}; make package (or make sign) makes the release first")
    with open(zips[0], "rb") as handle:
        digest = hashlib.sha256(handle.read()).hexdigest()
    folder = f"randexit-{version}-win64"
    with zipfile.ZipFile(zips[0]) as archive:
        if f"{folder}/randexit.exe" not in archive.namelist():
            sys.exit(f"manifests: {name} does not hold {folder}/randexit.exe")
    download = f"{url.rstrip('/')}/{name}"

    common = {"PackageIdentifier": IDENTIFIER, "PackageVersion": version}
    winget = {
        f"{IDENTIFIER}.yaml": {**common, "DefaultLocale": "en-US", "ManifestType": "version",
                               "ManifestVersion": MANIFEST_VERSION},
        f"{IDENTIFIER}.installer.yaml": {
            **common, "MinimumOSVersion": "6.1.7601.0", "InstallerType": "zip", "NestedInstallerType": "portable",
            "NestedInstallerFiles": [{"RelativeFilePath": f"{folder}\\randexit.exe", "PortableCommandAlias": "randexit"}],
            "Installers": [{"Architecture": "x64", "InstallerUrl": download, "InstallerSha256": digest.upper()}],
            "ManifestType": "installer", "ManifestVersion": MANIFEST_VERSION},
        f"{IDENTIFIER}.locale.en-US.yaml": {
            **common, "PackageLocale": "en-US", "Publisher": project["vendor"], "PackageName": project["name"],
            "License": project["license"], "ShortDescription": project["windows_description"], "Description": LONG, "Moniker": "randexit",
            "Tags": ["random", "cryptography", "batch", "errorlevel"],
            "ManifestType": "defaultLocale", "ManifestVersion": MANIFEST_VERSION},
    }
    scoop = {
        "version": version,
        "description": project["windows_description"],
        "homepage": url,
        "license": project["license"],
        "architecture": {"64bit": {"url": download, "hash": digest}},
        "extract_dir": folder,
        "env_add_path": ".",
        "notes": "randexit.exe is on PATH itself, not behind a Scoop shim: a shim that fails exits 1, "
                 "which is also a valid number.",
    }

    out = os.path.join(release, "manifests")
    for kind in ("winget", "scoop"):
        os.makedirs(os.path.join(out, kind), exist_ok=True)
    for file_name, fields in winget.items():
        with open(os.path.join(out, "winget", file_name), "w", encoding="utf-8", newline="\n") as handle:
            handle.write(yaml(fields))
    with open(os.path.join(out, "scoop", "randexit.json"), "w", encoding="utf-8", newline="\n") as handle:
        json.dump(scoop, handle, indent=4)
        handle.write("\n")
    print(f"manifests: {out}: winget {', '.join(winget)}; scoop randexit.json; {name} sha256 {digest}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: manifests.py RELEASE-DIR PROJECT-JSON RELEASE-URL")
    main(*sys.argv[1:])
