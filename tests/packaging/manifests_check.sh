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
"$python" "$here/../../packaging/manifests.py" "$work/release" "$tree/project.json" "$url" >"$work/manifests.log" 2>&1 ||
    fail "manifests.py: $(cat "$work/manifests.log")"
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
    sed "$3" "$2" >"$edited"
    cmp -s "$2" "$edited" && { flag "the edit for $4 changed nothing"; return; }
    "$ajv" validate --spec=draft7 -c ajv-formats -s "$schemas/$1" -r "$schemas/winget-common.schema.json" \
        -d "$edited" >/dev/null 2>&1 && flag "$1 takes $4"
}
installer=$winget/Randexit.Randexit.installer.yaml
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
winget-installer.schema.json|$installer|s/MinimumOSVersion: 6.1.7601.0$/MinimumOSVersion: 6.1.65536.0/|a MinimumOSVersion part over 65535
winget-installer.schema.json|$installer|s/MinimumOSVersion: 6.1.7601.0$/MinimumOSVersion: 6.1.7601.0.1/|a MinimumOSVersion of five parts
winget-installer.schema.json|$installer|s,InstallerUrl: https://example.org/,InstallerUrl: https://example.org/a^b/,|an InstallerUrl with a ^
winget-installer.schema.json|$installer|s,InstallerUrl: https://,InstallerUrl: ftp://,|an ftp InstallerUrl
EOF

# What the manifests say of the zip is true of it.
"$python" - "$zip" "$winget/Randexit.Randexit.installer.yaml" "$scoop" "$url" "$tree/project.json" <<'PY' || flag "see above"
import hashlib, json, os, sys, yaml, zipfile
zip_path, installer, scoop_path, url, project = sys.argv[1:]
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
if f"{scoop['extract_dir']}/randexit.exe" not in names:
    problems.append(f"Scoop's extract_dir {scoop['extract_dir']} holds no randexit.exe")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

finish
echo "ok: winget and Scoop manifests pass their schemas, name the zip's hash and paths that are in it"
