#!/usr/bin/env bash
# `make manifests`: winget's and Scoop's manifests for a zip of this tree,
# checked against our own schemas with ajv-cli, and against the zip itself:
#   manifests_check.sh WINDOWS-TREE SCHEMA-DIR
set -u

tree=$1
schemas=$2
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
"$python" "$here/../../packaging/package.py" "$tree" "$work/zip" >"$work/package.log" 2>&1 ||
    fail "package.py: $(cat "$work/package.log")"
cp "$work"/zip/randexit-*-win64.zip "$work/release/"
zip=$(echo "$work"/release/randexit-*-win64.zip)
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
cp "$zip" "$work/refused/"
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
cp "$zip" "$work/versioned/"
"$python" "$here/../../packaging/manifests.py" "$work/versioned" "$tree/project.json" "https://example.org/r/$(basename "$zip" | sed 's/^randexit-\(.*\)-win64.zip$/\1/')" \
    >"$work/versioned.log" 2>&1 || flag "manifests.py with the version in the address: $(cat "$work/versioned.log")"
"$python" - "$work/versioned/manifests/scoop/randexit.json" <<'PY' || flag "the versioned address's manifest, above"
import json, re, sys
scoop = json.load(open(sys.argv[1]))
version, problems = scoop["version"], []
if scoop["autoupdate"]["architecture"]["64bit"]["url"] != "https://example.org/r/$version/randexit-$version-win64.zip":
    problems.append(f"autoupdate url {scoop['autoupdate']['architecture']['64bit']['url']}")
# Scoop takes the last match with reverse, the newest of a listing.
found = re.findall(scoop["checkver"]["regex"], f'<a href="../">../</a> <a href="0.9.1/">0.9.1/</a> <a href="{version}/">')
if scoop["checkver"]["url"] != "https://example.org/r/" or found != ["0.9.1", version] or not scoop["checkver"].get("reverse"):
    problems.append(f"checkver {scoop['checkver']}")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
validate scoop.schema.json "$work/versioned/manifests/scoop/randexit.json"

# What the manifests say of the zip is true of it.
"$python" - "$zip" "$winget/Randexit.Randexit.installer.yaml" "$scoop" "$url" "$tree/project.json" "$locale" <<'PY' || flag "see above"
import hashlib, json, os, re, sys, yaml, zipfile
zip_path, installer, scoop_path, url, project, locale_path = sys.argv[1:]
digest = hashlib.sha256(open(zip_path, "rb").read()).hexdigest()
names = set(zipfile.ZipFile(zip_path).namelist())
manifest = yaml.safe_load(open(installer))
fields = {**manifest, **manifest["NestedInstallerFiles"][0], **manifest["Installers"][0]}
scoop = json.load(open(scoop_path))
problems = []
# Scoop's homepage is the project's home page, never the download folder.
if scoop["homepage"] != json.load(open(project))["homepage"] or scoop["homepage"].rstrip("/") == url.rstrip("/"):
    problems.append(f"Scoop's homepage is {scoop['homepage']}")
if fields["InstallerSha256"].lower() != digest:
    problems.append("winget's InstallerSha256 is not the zip's")
if scoop["architecture"]["64bit"]["hash"] != digest:
    problems.append("Scoop's hash is not the zip's")
for where, link in (("winget", fields["InstallerUrl"]), ("Scoop", scoop["architecture"]["64bit"]["url"])):
    if link != f"{url}/{os.path.basename(zip_path)}":
        problems.append(f"{where} downloads {link}")
if fields["RelativeFilePath"].replace("\\", "/") not in names:
    problems.append(f"winget's RelativeFilePath {fields['RelativeFilePath']} is not in the zip")
facts = json.load(open(project))
locale = yaml.safe_load(open(locale_path))
want = {"PublisherUrl": facts["homepage"], "PackageUrl": facts["homepage"],
        "LicenseUrl": f"https://spdx.org/licenses/{facts['license']}.html"}
for field, value in want.items():
    if locale.get(field) != value:
        problems.append(f"winget's {field} is {locale.get(field)!r}, want {value!r}")
# This release's version in autoupdate's place of $version gives this release's zip and folder.
update = scoop["autoupdate"]["architecture"]["64bit"]
if update["url"].replace("$version", scoop["version"]) != scoop["architecture"]["64bit"]["url"]:
    problems.append(f"autoupdate's url {update['url']} is not this release's zip for its version")
if update["extract_dir"].replace("$version", scoop["version"]) != scoop["extract_dir"]:
    problems.append(f"autoupdate's extract_dir is {update['extract_dir']}")
# checkver reads the release's folder and finds this release's version there by name.
check = scoop["checkver"]
found = re.findall(check["regex"], f'<a href="randexit-0.9.1-win64.zip"> <a href="SHA256SUMS"> <a href="{os.path.basename(zip_path)}">')
if check["url"] != f"{url}/" or found != ["0.9.1", scoop["version"]] or not check.get("reverse"):
    problems.append(f"checkver {check} does not find {scoop['version']} in {url}/")
if f"{scoop['extract_dir']}/randexit.exe" not in names:
    problems.append(f"Scoop's extract_dir {scoop['extract_dir']} holds no randexit.exe")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

finish
echo "ok: winget and Scoop manifests pass their schemas, name the zip's hash and paths that are in it"
