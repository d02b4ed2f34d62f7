#!/usr/bin/env bash
# `make manifests`: winget's and Scoop's manifests for a zip of this tree,
# checked against our own schemas with ajv-cli, and against the zip itself:
#   manifests_check.sh WINDOWS-TREE CPACK SCHEMA-DIR
set -u

tree=$1
cpack=$2
schemas=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"

python=$(command -v python3) || skip "python3 is not installed"
ajv=${AJV:-$(command -v ajv)} || skip "ajv-cli is not installed (npm install -g ajv-cli)"
url=https://example.org/randexit

mkdir "$work/release"
CPACK=$cpack "$here/../../packaging/cpack.sh" "$here/../.." "$tree" -G ZIP -B "$work/zip" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
cp "$work"/zip/randexit-*-win64.zip "$work/release/"
zip=$(echo "$work"/release/randexit-*-win64.zip)
"$python" "$here/../../packaging/manifests.py" "$work/release" "$tree/project.json" "$url" >"$work/manifests.log" 2>&1 ||
    fail "manifests.py: $(cat "$work/manifests.log")"
"$python" "$here/../../packaging/manifests.py" "$work/release" "$tree/project.json" "ftp://example.org" >/dev/null 2>&1 &&
    flag "manifests.py took an address that is not http or https"
winget=$work/release/manifests/winget
scoop=$work/release/manifests/scoop/randexit.json

validate() {  # validate SCHEMA DATA
    "$ajv" validate --spec=draft7 -s "$schemas/$1" -r "$schemas/winget-common.schema.json" -d "$2" >"$work/ajv.log" 2>&1 ||
        flag "$(basename "$2") does not pass $1: $(cat "$work/ajv.log")"
}
validate winget-version.schema.json "$winget/Randexit.Randexit.yaml"
validate winget-installer.schema.json "$winget/Randexit.Randexit.installer.yaml"
validate winget-locale.schema.json "$winget/Randexit.Randexit.locale.en-US.yaml"
validate scoop.schema.json "$scoop"
# The schemas hold what they must: Scoop's bin and a short hash are refused.
sed 's/"env_add_path": "."/"bin": "randexit.exe"/' "$scoop" >"$work/bin.json"
"$ajv" validate --spec=draft7 -s "$schemas/scoop.schema.json" -d "$work/bin.json" >/dev/null 2>&1 &&
    flag "the Scoop schema takes a manifest with bin instead of env_add_path"
sed 's/"hash": "\([0-9a-f]*\)[0-9a-f]"/"hash": "\1"/' "$scoop" >"$work/short.json"
"$ajv" validate --spec=draft7 -s "$schemas/scoop.schema.json" -d "$work/short.json" >/dev/null 2>&1 &&
    flag "the Scoop schema takes a hash of 63 digits"

# What the manifests say of the zip is true of it.
"$python" - "$zip" "$winget/Randexit.Randexit.installer.yaml" "$scoop" "$url" <<'PY' || flag "see above"
import hashlib, json, os, re, sys, zipfile
zip_path, installer, scoop_path, url = sys.argv[1:]
digest = hashlib.sha256(open(zip_path, "rb").read()).hexdigest()
names = set(zipfile.ZipFile(zip_path).namelist())
fields = dict(re.findall(r'^\s*(?:- )?(\w+): (".*")$', open(installer).read(), re.M))
fields = {k: json.loads(v) for k, v in fields.items()}
scoop = json.load(open(scoop_path))
problems = []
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
