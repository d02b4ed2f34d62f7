#!/usr/bin/env bash
# `make manifests`: winget's and Scoop's manifests for the zips of the
# Windows trees, the x64 one's and the ARM64 one's, checked against our own
# schemas with ajv-cli, and against the zips themselves:
#   manifests_check.sh SCHEMA-DIR WINDOWS-TREE...
set -u

schemas=$1
shift
trees=("$@")
tree=${trees[0]}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"

# Debian's interpreter, which has python3-yaml.
python=/usr/bin/python3
[[ -x $python ]] || skip "/usr/bin/python3 is not installed"
ajv=${AJV:-$(command -v ajv)} || skip "ajv-cli is not installed (npm install -g ajv-cli@5 ajv-formats@3)"
# The schemas use the "uri" format, which ajv-cli knows only through ajv-formats.
echo '{}' >"$work/empty.json"
"$ajv" validate --spec=draft7 -c ajv-formats -s "$schemas/scoop.schema.json" -d "$work/empty.json" 2>&1 |
    grep -q "Cannot find module 'ajv-formats'" && skip "ajv-formats is not installed (npm install -g ajv-formats@3)"
url=https://example.org/randexit

mkdir "$work/release"
# Each tree's zip, as "architecture:path" for the checks below.
zips=()
for i in "${!trees[@]}"; do
    [[ -f ${trees[i]}/project.json && -f ${trees[i]}/randexit.exe ]] ||
        skip "${trees[i]} is not built (make windows, make windows-arm64)"
    "$python" "$here/../../packaging/package.py" "${trees[i]}" "$work/zip$i" >"$work/package.log" 2>&1 ||
        fail "package.py: $(cat "$work/package.log")"
    made=("$work/zip$i"/*.zip)
    cp "${made[0]}" "$work/release/"
    zips+=("$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["architecture"])' "${trees[i]}/project.json"):$work/release/$(basename "${made[0]}")")
done
# Under umask 077, the folders must still come out 0755 and the files 0644.
(umask 077 && "$python" "$here/../../packaging/manifests.py" "$work/release" "$tree/project.json" "$url") >"$work/manifests.log" 2>&1 ||
    fail "manifests.py: $(cat "$work/manifests.log")"
epoch=$("$python" "$here/../../packaging/source_date_epoch.py" "$here/../..")
modes=$(cd "$work/release" && find manifests -printf '%y %m %T@ %p\n' | awk -v epoch="$epoch" \
    '!(($1 == "d" && $2 == "755" || $1 == "f" && $2 == "644") && $3 == epoch)')
[[ -z $modes ]] || flag "manifests not 0755/0644 at the release's time $epoch: $modes"
# Addresses that would make a manifest winget or Scoop refuses are refused,
# in a release of their own so that none can overwrite the manifests above.
mkdir "$work/refused"
cp "$work"/release/*.zip "$work/refused/"
for bad in "ftp://example.org" "https://example.org/dl/\$version" "https://example.org/a^b" "https://example.org/a b" \
    "https://example.org/a%zz" "https:///randexit" "https://example.org/r?x=1" "HTTPS://example.org/r"; do
    "$python" "$here/../../packaging/manifests.py" "$work/refused" "$tree/project.json" "$bad" >/dev/null 2>&1 &&
        flag "manifests.py took the address $bad"
done
winget=$work/release/manifests/winget
scoop=$work/release/manifests/scoop/randexit.json

validate() {  # validate SCHEMA DATA
    "$ajv" validate --spec=draft7 -c ajv-formats -s "$schemas/$1" -r "$schemas/winget-common.schema.json" -d "$2" >"$work/ajv.log" 2>&1 ||
        flag "$(basename "$2") does not pass $1: $(cat "$work/ajv.log")"
}
validate winget-version.schema.json "$winget/Randexit.Randexit.yaml"
validate winget-installer.schema.json "$winget/Randexit.Randexit.installer.yaml"
validate winget-locale.schema.json "$winget/Randexit.Randexit.locale.en-US.yaml"
validate scoop.schema.json "$scoop"
# The schemas hold what they must: each edit below makes a manifest that
# winget or Scoop refuses, or one that breaks the tool's exit status.
refused() {  # refused SCHEMA DATA SED-EXPRESSION WHAT
    local edited=$work/edited.${2##*.}
    sed "$3" "$2" >"$edited" || { flag "the edit for $4 is not a sed expression"; return; }
    cmp -s "$2" "$edited" && { flag "the edit for $4 changed nothing"; return; }
    "$ajv" validate --spec=draft7 -c ajv-formats -s "$schemas/$1" -r "$schemas/winget-common.schema.json" \
        -d "$edited" >/dev/null 2>&1 && flag "$1 takes $4"
}
installer=$winget/Randexit.Randexit.installer.yaml
locale=$winget/Randexit.Randexit.locale.en-US.yaml
while IFS='|' read -r schema data edit what; do
    refused "$schema" "$data" "$edit" "$what"
done <<EOF
scoop.schema.json|$scoop|s/"env_add_path": "."/"bin": "randexit.exe"/|bin instead of env_add_path
scoop.schema.json|$scoop|s/"arm64": {/"arm": {/|arm in place of arm64
scoop.schema.json|$scoop|/"hash": "[0-9a-f]*",$/{N;s/",\n *"extract_dir": "randexit"/"/}|an arm64 zip without its extract_dir
winget-installer.schema.json|$installer|s/Architecture: arm64$/Architecture: aarch64/|an Architecture winget does not know
winget-installer.schema.json|$installer|/^  NestedInstallerFiles:$/,/^    PortableCommandAlias:/d|installers without their NestedInstallerFiles
scoop.schema.json|$scoop|s/"hash": "\([0-9a-f]*\)[0-9a-f]"/"hash": "\1"/|a hash of 63 digits
scoop.schema.json|$scoop|s,"url": "https://example.org/randexit/,"url": "https://example.org/dl/\$version/,|a url with a \$
scoop.schema.json|$scoop|s,"url": "https://example.org/randexit/,"url": "https://example.org/a^b/,|a url with a ^
scoop.schema.json|$scoop|s,"url": "https://example.org/randexit/,"url": "https://example.org/a%zz/,|a url with a bad %-escape
scoop.schema.json|$scoop|s,"url": "https://example.org/,"url": "https:///,|a url with no host
scoop.schema.json|$scoop|s,"homepage": "https://randexit.invalid/","homepage": "https://example.org/a{b}",|a homepage with a {
scoop.schema.json|$scoop|s,"url": "https://example.org/randexit/","url": "https://example.org/\$version/",|a checkver url with a \$
scoop.schema.json|$scoop|s,/randexit-\$version-win64.zip",/randexit-\$baseurl-win64.zip",|an autoupdate url with another variable
scoop.schema.json|$scoop|s,/randexit-\$version-win64.zip",/randexit-1.0.0-win64.zip",|an autoupdate url without \$version
scoop.schema.json|$scoop|s,"url": "\$baseurl/SHA256SUMS","url": "\$baseurl/a b",|an autoupdate hash file with a space
winget-locale.schema.json|$locale|s,^LicenseUrl: https://,LicenseUrl: ftp://,|an ftp LicenseUrl
winget-locale.schema.json|$locale|s,^PackageUrl: https://randexit.invalid/,PackageUrl: https://a b/,|a PackageUrl with a space
winget-installer.schema.json|$installer|s/MinimumOSVersion: 6.1.7601.0$/MinimumOSVersion: 6.1.65536.0/|a MinimumOSVersion part over 65535
winget-installer.schema.json|$installer|s/MinimumOSVersion: 6.1.7601.0$/MinimumOSVersion: 6.1.7601.0.1/|a MinimumOSVersion of five parts
winget-installer.schema.json|$installer|s,InstallerUrl: https://example.org/,InstallerUrl: https://example.org/a^b/,|an InstallerUrl with a ^
winget-installer.schema.json|$installer|s,InstallerUrl: https://,InstallerUrl: ftp://,|an ftp InstallerUrl
EOF

# Where each release has a folder of its own, autoupdate puts $version in the
# folder's place too, and checkver reads the folder above for the versions.
mkdir "$work/versioned"
cp "$work"/release/*.zip "$work/versioned/"
version=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$tree/project.json")
"$python" "$here/../../packaging/manifests.py" "$work/versioned" "$tree/project.json" "https://example.org/r/$version" \
    >"$work/versioned.log" 2>&1 || flag "manifests.py with the version in the address: $(cat "$work/versioned.log")"
"$python" - "$work/versioned/manifests/scoop/randexit.json" <<'PY' || flag "the versioned address's manifest, above"
import json, re, sys
scoop = json.load(open(sys.argv[1]))
version, problems = scoop["version"], []
for key, suffix in (("64bit", "win64"), ("arm64", "win-arm64")):
    if scoop["autoupdate"]["architecture"][key]["url"] != f"https://example.org/r/$version/randexit-$version-{suffix}.zip":
        problems.append(f"autoupdate url {scoop['autoupdate']['architecture'][key]['url']}")
# Scoop takes the last match with reverse, the newest of a listing.
found = re.findall(scoop["checkver"]["regex"], f'<a href="../">../</a> <a href="0.9.1/">0.9.1/</a> <a href="{version}/">')
if scoop["checkver"]["url"] != "https://example.org/r/" or found != ["0.9.1", version] or not scoop["checkver"].get("reverse"):
    problems.append(f"checkver {scoop['checkver']}")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
validate scoop.schema.json "$work/versioned/manifests/scoop/randexit.json"

# What the manifests say of each zip is true of it: each processor's
# installer names its own zip's address, hash and folder, and the exe there
# is for that processor.
"$python" - "$winget/Randexit.Randexit.installer.yaml" "$scoop" "$url" "$tree/project.json" "$locale" "$here" "${zips[@]}" <<'PY' || flag "see above"
import hashlib, json, os, re, sys, yaml, zipfile
installer, scoop_path, url, project, locale_path, here = sys.argv[1:7]
zips = dict(pair.split(":", 1) for pair in sys.argv[7:])
sys.path.insert(0, here)
from pe_machine import pe_machine
manifest = yaml.safe_load(open(installer))
scoop = json.load(open(scoop_path))
problems = []
# The processors by winget's and Scoop's names, and the zips' names after the version.
WANT = {"x64": ("64bit", "win64"), "arm64": ("arm64", "win-arm64")}
if sorted(zips) != sorted(WANT):
    problems.append(f"the trees' zips are for {sorted(zips)}, want {sorted(WANT)}")
architectures = [i["Architecture"] for i in manifest["Installers"]]
if sorted(architectures) != sorted(zips):
    problems.append(f"winget's installers are for {architectures}, the zips for {sorted(zips)}")
if sorted(scoop["architecture"]) != sorted(WANT[a][0] for a in zips):
    problems.append(f"Scoop's architectures are {sorted(scoop['architecture'])}")
# Scoop's homepage is the project's home page, never the download folder.
if scoop["homepage"] != json.load(open(project))["homepage"] or scoop["homepage"].rstrip("/") == url.rstrip("/"):
    problems.append(f"Scoop's homepage is {scoop['homepage']}")
for architecture, zip_path in sorted(zips.items()):
    key, suffix = WANT[architecture]
    name = os.path.basename(zip_path)
    if not name.endswith(f"-{suffix}.zip"):
        problems.append(f"the {architecture} zip is named {name}")
    digest = hashlib.sha256(open(zip_path, "rb").read()).hexdigest()
    archive = zipfile.ZipFile(zip_path)
    names = set(archive.namelist())
    entry = next((i for i in manifest["Installers"] if i["Architecture"] == architecture), None)
    if entry is None:
        continue
    if entry["InstallerSha256"].lower() != digest:
        problems.append(f"winget's {architecture} InstallerSha256 is not {name}'s")
    path = entry["NestedInstallerFiles"][0]["RelativeFilePath"].replace("\\", "/")
    if path not in names:
        problems.append(f"winget's {architecture} RelativeFilePath {path} is not in {name}")
    elif pe_machine(archive.read(path)) != architecture:
        problems.append(f"winget's {architecture} installer runs {path}, an exe for {pe_machine(archive.read(path))}")
    scoop_entry = scoop["architecture"].get(key)
    if scoop_entry is None:
        continue
    if scoop_entry["hash"] != digest:
        problems.append(f"Scoop's {key} hash is not {name}'s")
    for where, link in ((f"winget's {architecture}", entry["InstallerUrl"]), (f"Scoop's {key}", scoop_entry["url"])):
        if link != f"{url}/{name}":
            problems.append(f"{where} downloads {link}")
    exe = f"{scoop_entry['extract_dir']}/randexit.exe"
    if exe not in names:
        problems.append(f"Scoop's {key} extract_dir {scoop_entry['extract_dir']} holds no randexit.exe")
    elif pe_machine(archive.read(exe)) != architecture:
        problems.append(f"Scoop's {key} extract_dir holds an exe for {pe_machine(archive.read(exe))}")
    # This release's version in autoupdate's place of $version gives this release's zip and folder.
    update = scoop["autoupdate"]["architecture"][key]
    if update["url"].replace("$version", scoop["version"]) != scoop_entry["url"]:
        problems.append(f"autoupdate's {key} url {update['url']} is not this release's zip for its version")
    if update["extract_dir"].replace("$version", scoop["version"]) != scoop_entry["extract_dir"]:
        problems.append(f"autoupdate's {key} extract_dir is {update['extract_dir']}")
facts = json.load(open(project))
locale = yaml.safe_load(open(locale_path))
want = {"PublisherUrl": facts["homepage"], "PackageUrl": facts["homepage"],
        "LicenseUrl": f"https://spdx.org/licenses/{facts['license']}.html"}
for field, value in want.items():
    if locale.get(field) != value:
        problems.append(f"winget's {field} is {locale.get(field)!r}, want {value!r}")
# checkver reads the release's folder and finds this release's version there by the x64 zip's name.
check = scoop["checkver"]
x64_zip = os.path.basename(zips.get("x64", ""))
found = re.findall(check["regex"], f'<a href="randexit-0.9.1-win64.zip"> <a href="randexit-0.9.1-win-arm64.zip"> '
                                   f'<a href="SHA256SUMS"> <a href="{x64_zip}">')
if check["url"] != f"{url}/" or found != ["0.9.1", scoop["version"]] or not check.get("reverse"):
    problems.append(f"checkver {check} does not find {scoop['version']} in {url}/")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

finish
echo "ok: winget and Scoop manifests pass their schemas, name each zip's hash and paths that are in it"
