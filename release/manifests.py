#!/usr/bin/python3
"""Writes the Windows package managers' manifests for a release, from its
two zips, the x64 one and the ARM64 one: winget's three files (version,
installer, default locale), whose installer lists both, and Scoop's one, whose
architecture names both. RELEASE-URL is the base address where the release will be hosted.

  manifests.py RELEASE-DIR PROJECT-JSON RELEASE-URL [HOMEPAGE]

PROJECT-JSON is a Windows build tree's project.json: the identifier,
publisher, licence, version, descriptions and, unless HOMEPAGE is given, the
home page come from there.

Both install the zip's one folder of the machine's processor and put randexit.exe itself on PATH: winget
as a portable command, Scoop with env_add_path. Scoop's bin would put a shim
in front of the exe, and the shim exits 1 when it fails itself, which a batch
file could not tell from the number 1.

Scoop's checkver reads latest-version.txt, written here into the release
beside the zips: one line naming this release's version. Its address is the
same for every release, so the answer never depends on the order in which a
server lists folders or files (a listing in name order puts 1.10.0 before
1.9.0). Where a path segment of RELEASE-URL is the version
(https://dl.randexit.org/1.0.0), each release has its own folder, and the
file is read from the folder above it, where it is published too; otherwise
every release's files sit in RELEASE-URL itself, and so does the file.
autoupdate names the next zip with Scoop's $version, in the folder of that
version where there is one, and takes its hash from the SHA256SUMS beside it.

RELEASE-URL and the home page must be addresses a user can reach: one under a
name reserved for tests and documentation, or an IP address, is refused
(placeholder.py). Every file and folder written carries the release's time
(package.release_time) and mode 0644 or 0755, whatever the umask.
"""

import hashlib
import ipaddress
import json
import os
import re
import sys
import urllib.parse
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from package import release_time, zip_folder, zip_stem  # noqa: E402
from placeholder import placeholder_problem  # noqa: E402
from project import windows_processors  # noqa: E402

try:
    import yaml
except ImportError:
    sys.exit("manifests: winget's manifests are written with python3-yaml (Debian package python3-yaml), "
             "under Debian's /usr/bin/python3")

MANIFEST_VERSION = "1.12.0"
# The file, beside the zips, that names the newest release for Scoop's checkver.
LATEST_FILE = "latest-version.txt"


# winget's longest InstallerUrl.
URL_MAX_LENGTH = 2048
_LABEL = r"[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
# RFC 3986's pchar without "$", which Scoop refuses in a url: unreserved, percent-encoded, sub-delims, ":" and "@".
_PCHAR = r"(?:[A-Za-z0-9._~!&'()*+,;=:@-]|%[0-9A-Fa-f]{2})"
_RELEASE_URL = re.compile(rf"(?P<scheme>https?)://(?P<host>{_LABEL}(?:\.{_LABEL})*|\[[0-9A-Fa-f:.]+\])"
                          rf"(?::(?P<port>[0-9]{{1,5}}))?(?P<path>(?:/{_PCHAR}*)*)")


def release_url_problem(url, file_name=""):
    """Why the release's base address would make a manifest that winget's or
    Scoop's rules refuse, once file_name is appended to it; None when it would not."""
    if not isinstance(url, str) or not url:
        return "it is empty"
    if any(c.isspace() for c in url):
        return "it holds whitespace"
    if not url.isascii():
        return "it holds a character outside ASCII (give a host in punycode, a path percent-encoded)"
    if "$" in url:
        return "it holds a $, which Scoop refuses in a url"
    if "?" in url or "#" in url:
        return "it has a query or a fragment, and the zip's name must end the path"
    if re.match(r"(?i)https?://[^/]*@", url):
        return "it holds user information, which a published manifest must not"
    if not re.match(r"https?://", url):
        return "it is not an http:// or https:// address (scheme in lower case)"
    if re.match(r"https?://(?:[/:]|$)", url):
        return "it names no host"
    match = _RELEASE_URL.fullmatch(url)
    if match is None:
        return "it is not an RFC 3986 address of a host: a character RFC 3986 does not allow there, or a bad %-escape"
    host = match.group("host")
    if host.startswith("["):
        try:
            ipaddress.IPv6Address(host[1:-1])
        except ValueError:
            return f"{host} is not an IPv6 address"
    elif len(host) > 253:
        return "its host name is longer than 253 characters"
    if match.group("port") is not None and not 0 < int(match.group("port")) <= 65535:
        return f"port {match.group('port')} is not one of 1 to 65535"
    download = f"{url.rstrip('/')}/{file_name}"
    if len(download) > URL_MAX_LENGTH:
        return f"the zip's address would be {len(download)} characters, over winget's {URL_MAX_LENGTH}"
    return None


def valid_release_url(url, file_name=""):
    """Whether the release's base address, with file_name appended, makes manifests that winget's and Scoop's rules take."""
    return release_url_problem(url, file_name) is None


def latest_line(name, version):
    """The one line of LATEST_FILE, which names the newest release."""
    return f"{name} {version}\n"


def scoop_updates(url, version, name, suffix):
    """Scoop's checkver and autoupdate download address for RELEASE-URL's
    pattern: (the address of LATEST_FILE that checkver reads, the regular
    expression that takes the version from it, the next zip's address with
    $version for the version)."""
    scheme, host, path = re.match(r"(https?://)([^/]*)(.*)", url.rstrip("/")).groups()
    segments = path.split("/")
    zip_name = f"{name}-$version-{suffix}.zip"
    regex = rf"^{re.escape(name)} ([0-9][\w.+~-]*)\n?$"
    if version in segments:
        # Each release has a folder of its own; the file sits in the folder above.
        index = segments.index(version)
        pattern = "/".join("$version" if s == version else s for s in segments)
        return (f"{scheme}{host}{'/'.join(segments[:index])}/{LATEST_FILE}", regex,
                f"{scheme}{host}{pattern}/{zip_name}")
    return (f"{scheme}{host}{path}/{LATEST_FILE}", regex, f"{scheme}{host}{path}/{zip_name}")


def licence_url(licence):
    """The licence's page in the SPDX licence list, for an SPDX identifier."""
    return f"https://spdx.org/licenses/{urllib.parse.quote(licence)}.html"


def winget_yaml(fields):
    """A winget manifest: its fields in their order, after the line that names its schema."""
    return (f"# Written by randexit's release/manifests.py.\n"
            f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{fields['ManifestType']}."
            f"{MANIFEST_VERSION}.schema.json\n" +
            yaml.safe_dump(fields, sort_keys=False, allow_unicode=True, width=1 << 16))


def main(release, project_file, url, homepage=None):
    with open(project_file, encoding="utf-8") as handle:
        project = json.load(handle)
    version = project["version"]
    identifier = project["winget_identifier"]
    exe = f"{project['name']}.exe"
    folder = zip_folder(project)
    # (the zip's name without .zip, its name after the version, winget's and Scoop's names for its processor)
    zips = []
    for processor, names in windows_processors(project):
        zips.append((zip_stem(project, processor), names["zip"], names["winget"], names["scoop"]))
    for stem, _, _, _ in zips:
        name = f"{stem}.zip"
        problem = release_url_problem(url, name)
        if problem is not None:
            sys.exit(f"manifests: RELEASE_URL {url!r} cannot be used: {problem}")
        problem = placeholder_problem(url)
        if problem is not None:
            sys.exit(f"manifests: RELEASE_URL {url!r} is a placeholder: {problem}")
    homepage = homepage or project["homepage"]
    problem = release_url_problem(homepage)
    if problem is not None:
        sys.exit(f"manifests: the home page {homepage!r} cannot be used: {problem}")
    problem = placeholder_problem(homepage)
    if problem is not None:
        sys.exit(f"manifests: the home page {homepage!r} is a placeholder: {problem} "
                 f"(a release sets it: make package HOMEPAGE=https://...)")
    # checkver looks for the first zip's name, the x64 one's.
    check_url, check_regex, _ = scoop_updates(url, version, project["name"], zips[0][1])
    installers, scoop_architectures, scoop_next, digests = [], {}, {}, []
    for stem, suffix, winget_architecture, scoop_architecture in zips:
        name = f"{stem}.zip"
        path = os.path.join(release, name)
        if not os.path.isfile(path):
            sys.exit(f"manifests: no {name} in {release}; make package (or make sign) makes the release first")
        with open(path, "rb") as handle:
            digest = hashlib.sha256(handle.read()).hexdigest()
        with zipfile.ZipFile(path) as archive:
            if f"{folder}/{exe}" not in archive.namelist():
                sys.exit(f"manifests: {name} does not hold {folder}/{exe}")
        download = f"{url.rstrip('/')}/{name}"
        installers.append({"Architecture": winget_architecture, "InstallerUrl": download,
                           "InstallerSha256": digest.upper(),
                           "NestedInstallerFiles": [{"RelativeFilePath": f"{folder}\\{exe}",
                                                     "PortableCommandAlias": project["name"]}]})
        scoop_architectures[scoop_architecture] = {"url": download, "hash": digest, "extract_dir": folder}
        scoop_next[scoop_architecture] = {"url": scoop_updates(url, version, project["name"], suffix)[2],
                                          "hash": {"url": "$baseurl/SHA256SUMS"},
                                          "extract_dir": folder}
        digests.append(f"{name} sha256 {digest}")

    common = {"PackageIdentifier": identifier, "PackageVersion": version}
    winget = {
        f"{identifier}.yaml": {**common, "DefaultLocale": "en-US", "ManifestType": "version",
                               "ManifestVersion": MANIFEST_VERSION},
        f"{identifier}.installer.yaml": {
            **common, "MinimumOSVersion": "6.1.7601.0", "InstallerType": "zip", "NestedInstallerType": "portable",
            "Installers": installers,
            "ManifestType": "installer", "ManifestVersion": MANIFEST_VERSION},
        f"{identifier}.locale.en-US.yaml": {
            **common, "PackageLocale": "en-US", "Publisher": project["vendor"], "PublisherUrl": homepage,
            "PackageName": project["name"], "PackageUrl": homepage,
            "License": project["license"], "LicenseUrl": licence_url(project["license"]),
            "ShortDescription": project["windows_description"], "Description": project["winget_description"],
            "Moniker": project["name"],
            "Tags": ["random", "cryptography", "batch", "errorlevel"],
            "ManifestType": "defaultLocale", "ManifestVersion": MANIFEST_VERSION},
    }
    scoop = {
        "version": version,
        "description": project["windows_description"],
        "homepage": homepage,
        "license": project["license"],
        "architecture": scoop_architectures,
        "env_add_path": ".",
        # The file names one version, whatever order a server lists releases in.
        "checkver": {"url": check_url, "regex": check_regex},
        "autoupdate": {"architecture": scoop_next},
        "notes": "randexit.exe is on PATH itself, not behind a Scoop shim: a shim that fails exits 1, "
                 "which is also a valid number.",
    }

    out = os.path.join(release, "manifests")
    written = [os.path.join(release, LATEST_FILE)]
    with open(written[0], "w", encoding="utf-8", newline="\n") as handle:
        handle.write(latest_line(project["name"], version))
    for kind in ("winget", "scoop"):
        os.makedirs(os.path.join(out, kind), exist_ok=True)
    for file_name, fields in winget.items():
        written.append(os.path.join(out, "winget", file_name))
        with open(written[-1], "w", encoding="utf-8", newline="\n") as handle:
            handle.write(winget_yaml(fields))
    written.append(os.path.join(out, "scoop", "randexit.json"))
    with open(written[-1], "w", encoding="utf-8", newline="\n") as handle:
        json.dump(scoop, handle, indent=4)
        handle.write("\n")
    # Published files are readable by all, whatever the umask they were written
    # under, and carry the release's time, as its other files do.
    epoch = release_time(project["source_dir"])
    for path in written:
        os.chmod(path, 0o644)
        os.utime(path, (epoch, epoch))
    for folder in (os.path.join(out, "winget"), os.path.join(out, "scoop"), out):
        os.chmod(folder, 0o755)
        os.utime(folder, (epoch, epoch))
    print(f"manifests: {out}: winget {', '.join(winget)}; scoop randexit.json; {LATEST_FILE}; {'; '.join(digests)}")


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: manifests.py RELEASE-DIR PROJECT-JSON RELEASE-URL [HOMEPAGE]")
    main(*sys.argv[1:])
