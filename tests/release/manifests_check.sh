#!/usr/bin/env bash
# `make manifests`: winget's and Scoop's manifests for the zips of the
# Windows trees, the x64 one's and the ARM64 one's, checked with ajv-cli
# against winget's official 1.12.0 schemas and our own (what the official ones
# leave open, and Scoop's), against the zips themselves, and by replaying
# Scoop's checkver and autoupdate over a server that holds several releases:
#   manifests_check.sh SCHEMA-DIR WINDOWS-TREE...
# The addresses are ones the placeholder rule takes (names under randexit.org,
# never fetched): a published manifest may name no other kind.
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
url=https://dl.randexit.org/randexit
homepage=https://randexit.org/
manifests() { "$python" "$here/../../release/manifests.py" "$@"; }

mkdir "$work/release"
# Each tree's zip, as "processor:path" (project.json's processor) for the checks below.
zips=()
for i in "${!trees[@]}"; do
    [[ -f ${trees[i]}/project.json && -f ${trees[i]}/randexit.exe ]] ||
        skip "${trees[i]} is not built (make windows, make windows-arm64)"
    "$python" "$here/../../release/package.py" "${trees[i]}" "$work/zip$i" >"$work/package.log" 2>&1 ||
        fail "package.py: $(cat "$work/package.log")"
    made=("$work/zip$i"/*.zip)
    cp "${made[0]}" "$work/release/"
    zips+=("$("$python" "$here/../../release/project.py" "${trees[i]}/project.json" processor):$work/release/$(basename "${made[0]}")")
done
# Under umask 077, the folders must still come out 0755 and the files 0644.
(umask 077 && manifests "$work/release" "$tree/project.json" "$url" "$homepage") >"$work/manifests.log" 2>&1 ||
    fail "manifests.py: $(cat "$work/manifests.log")"
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$here/../../docs/changelog" -STimestamp)}
modes=$(cd "$work/release" && find manifests -printf '%y %m %T@ %p\n' | awk -v epoch="$epoch" \
    '!(($1 == "d" && $2 == "755" || $1 == "f" && $2 == "644") && $3 == epoch)')
[[ -z $modes ]] || flag "manifests not 0755/0644 at the release's time $epoch: $modes"
# Addresses that would make a manifest winget or Scoop refuses are refused,
# in a release of their own so that none can overwrite the manifests above.
mkdir "$work/refused"
cp "$work"/release/*.zip "$work/refused/"
for bad in "ftp://dl.randexit.org" "https://dl.randexit.org/dl/\$version" "https://dl.randexit.org/a^b" "https://dl.randexit.org/a b" \
    "https://dl.randexit.org/a%zz" "https:///randexit" "https://dl.randexit.org/r?x=1" "HTTPS://dl.randexit.org/r"; do
    manifests "$work/refused" "$tree/project.json" "$bad" "$homepage" >/dev/null 2>&1 &&
        flag "manifests.py took the address $bad"
done
# Placeholders, as the release's address or as the home page (when none is
# given, project.json's: here a copy of the tree's that holds the build's
# placeholder, whatever home page the tree was configured with), are refused
# with one line that says why.
"$python" -c 'import json, sys; facts = json.load(open(sys.argv[1])); facts["homepage"] = "https://randexit.invalid/"
json.dump(facts, open(sys.argv[2], "w"))' "$tree/project.json" "$work/placeholder-project.json" ||
    fail "cannot write a project.json with the placeholder home page"
while IFS='|' read -r release_url page why; do
    manifests "$work/refused" "$work/placeholder-project.json" "$release_url" ${page:+"$page"} >"$work/placeholder.log" 2>&1 &&
        flag "manifests.py took $release_url with the home page ${page:-of the build}"
    [[ $(wc -l <"$work/placeholder.log") == 1 ]] && grep -q "is a placeholder: .*$why" "$work/placeholder.log" ||
        flag "$release_url, home page ${page:-of the build}: refused without one line that says '$why': $(cat "$work/placeholder.log")"
    [[ ! -e $work/refused/manifests ]] || fail "manifests were written for $release_url"
done <<EOF
https://randexit.invalid/dl|$homepage|under invalid
https://dl.randexit.example/r|$homepage|under example,
https://dl.randexit.test/r|$homepage|under test,
https://randexit.localhost/r|$homepage|under localhost
https://example.com/randexit|$homepage|under example.com
https://www.example.org/randexit|$homepage|under example.org
https://dl.example.net/randexit|$homepage|under example.net
https://192.0.2.7/randexit|$homepage|is an IP address
https://[2001:db8::7]/randexit|$homepage|is an IP address
https://127.1/randexit|$homepage|is an IP address
$url||under invalid
$url|https://www.example.com/|under example.com
$url|https://198.51.100.1/|is an IP address
EOF
winget=$work/release/manifests/winget
scoop=$work/release/manifests/scoop/randexit.json

# Each kind of manifest by the schemas it must pass: winget's official one,
# then ours where ours checks more.
official=$schemas/winget-1.12.0
schemas_of() {  # schemas_of KIND: the schema files, one a line
    case $1 in
    version) echo "$official/manifest.version.1.12.0.json" ;;
    installer) printf '%s\n' "$official/manifest.installer.1.12.0.json" "$schemas/winget-installer.schema.json" ;;
    locale) printf '%s\n' "$official/manifest.defaultLocale.1.12.0.json" "$schemas/winget-locale.schema.json" ;;
    scoop) echo "$schemas/scoop.schema.json" ;;
    esac
}
passes() {  # passes KIND DATA: whether DATA passes every schema of KIND; ajv's words in $work/ajv.log
    local schema
    : >"$work/ajv.log"
    while read -r schema; do
        "$ajv" validate --spec=draft7 -c ajv-formats -c "$here/ajv_winget_formats.js" -s "$schema" -d "$2" >>"$work/ajv.log" 2>&1 ||
            return 1
    done < <(schemas_of "$1")
}
validate() {  # validate KIND DATA
    passes "$1" "$2" || flag "$(basename "$2") does not pass the $1 schemas: $(cat "$work/ajv.log")"
}
validate version "$winget/Randexit.Randexit.yaml"
validate installer "$winget/Randexit.Randexit.installer.yaml"
validate locale "$winget/Randexit.Randexit.locale.en-US.yaml"
validate scoop "$scoop"
grep -qx 'ManifestVersion: 1.12.0' "$winget/Randexit.Randexit.installer.yaml" || flag "the installer manifest is not ManifestVersion 1.12.0"
# The schemas hold what they must: each edit below makes a manifest that
# winget or Scoop refuses, or one that breaks the tool's exit status.
refused() {  # refused KIND DATA SED-EXPRESSION WHAT
    local edited=$work/edited.${2##*.}
    sed "$3" "$2" >"$edited" || { flag "the edit for $4 is not a sed expression"; return; }
    cmp -s "$2" "$edited" && { flag "the edit for $4 changed nothing"; return; }
    passes "$1" "$edited" && flag "the $1 schemas take $4"
}
installer=$winget/Randexit.Randexit.installer.yaml
locale=$winget/Randexit.Randexit.locale.en-US.yaml
while IFS='|' read -r kind data edit what; do
    refused "$kind" "$data" "$edit" "$what"
done <<EOF
scoop|$scoop|s/"env_add_path": "."/"bin": "randexit.exe"/|bin instead of env_add_path
scoop|$scoop|s/"arm64": {/"arm": {/|arm in place of arm64
scoop|$scoop|/"hash": "[0-9a-f]*",$/{N;s/",\n *"extract_dir": "randexit"/"/}|an arm64 zip without its extract_dir
installer|$installer|s/Architecture: arm64$/Architecture: aarch64/|an Architecture winget does not know
installer|$installer|/^  NestedInstallerFiles:$/,/^    PortableCommandAlias:/d|installers without their NestedInstallerFiles
scoop|$scoop|s/"hash": "\([0-9a-f]*\)[0-9a-f]"/"hash": "\1"/|a hash of 63 digits
scoop|$scoop|s,"url": "https://dl.randexit.org/randexit/,"url": "https://dl.randexit.org/dl/\$version/,|a url with a \$
scoop|$scoop|s,"url": "https://dl.randexit.org/randexit/,"url": "https://dl.randexit.org/a^b/,|a url with a ^
scoop|$scoop|s,"url": "https://dl.randexit.org/randexit/,"url": "https://dl.randexit.org/a%zz/,|a url with a bad %-escape
scoop|$scoop|s,"url": "https://dl.randexit.org/,"url": "https:///,|a url with no host
scoop|$scoop|s,"homepage": "https://randexit.org/","homepage": "https://randexit.org/a{b}",|a homepage with a {
scoop|$scoop|s,"url": "https://dl.randexit.org/randexit/latest-version.txt","url": "https://dl.randexit.org/\$version/latest-version.txt",|a checkver url with a \$
scoop|$scoop|s,/randexit-\$version-win64.zip",/randexit-\$baseurl-win64.zip",|an autoupdate url with another variable
scoop|$scoop|s,/randexit-\$version-win64.zip",/randexit-1.0.0-win64.zip",|an autoupdate url without \$version
scoop|$scoop|s,"url": "\$baseurl/SHA256SUMS","url": "\$baseurl/a b",|an autoupdate hash file with a space
locale|$locale|s,^LicenseUrl: https://,LicenseUrl: ftp://,|an ftp LicenseUrl
locale|$locale|s,^PackageUrl: https://randexit.org/,PackageUrl: https://a b/,|a PackageUrl with a space
installer|$installer|s/MinimumOSVersion: 6.1.7601.0$/MinimumOSVersion: 6.1.65536.0/|a MinimumOSVersion part over 65535
installer|$installer|s/MinimumOSVersion: 6.1.7601.0$/MinimumOSVersion: 6.1.7601.0.1/|a MinimumOSVersion of five parts
installer|$installer|s,InstallerUrl: https://dl.randexit.org/,InstallerUrl: https://dl.randexit.org/a^b/,|an InstallerUrl with a ^
installer|$installer|s,InstallerUrl: https://,InstallerUrl: ftp://,|an ftp InstallerUrl
EOF

# Scoop's checkver and autoupdate, replayed as ScoopInstaller/Scoop runs them
# (bin/checkver.ps1: the page at checkver's url, its regex's first match, or
# the last with reverse, group 1 the version; lib/autoupdate.ps1's
# find_hash_in_textfile: a file that is one hash, else the hash on the line
# that names the zip), over a server that holds releases 1.0.0, 1.9.0, 1.10.0
# and 2.0.0, published one after another, each folder listing the versions
# in name order and in reverse, in both layouts: every release in one folder,
# and one folder per release. Each time, the manifest of 1.0.0, the one in a
# bucket, must find the newest release, its zips and their hashes.
"$python" - "$here/../../release" "$tree/project.json" "$work/server" "$homepage" "${zips[@]}" <<'PY' || flag "see above"
import hashlib, json, os, re, shutil, subprocess, sys, zipfile
release_dir, project_file, root, homepage = sys.argv[1:5]
zips = dict(pair.split(":", 1) for pair in sys.argv[5:])
sys.path.insert(0, release_dir)
from package import zip_stem
project = json.load(open(project_file))
VERSIONS = ["1.0.0", "1.9.0", "1.10.0", "2.0.0"]
problems = []

def release(version, url):
    """Release version's folder as make package writes it with RELEASE_URL=url: its zips, each unlike
    the other versions' (its comment is the version), the manifests, latest-version.txt and SHA256SUMS."""
    out = os.path.join(root, "made", url.replace("/", "_"), version)
    os.makedirs(out)
    facts = {**project, "version": version}
    with open(os.path.join(out, "project.json"), "w") as handle:
        json.dump(facts, handle)
    for processor, path in zips.items():
        name = zip_stem(facts, processor) + ".zip"
        shutil.copy(path, os.path.join(out, name))
        with zipfile.ZipFile(os.path.join(out, name), "a") as archive:
            archive.comment = version.encode()
    subprocess.run([sys.executable, os.path.join(release_dir, "manifests.py"), out, os.path.join(out, "project.json"),
                    url, homepage], check=True, stdout=subprocess.DEVNULL)
    os.remove(os.path.join(out, "project.json"))
    subprocess.run([os.path.join(release_dir, "release_sums.sh"), out], check=True)
    return out

def listing(names, order):
    """A folder's page as a web server lists it: links to names, sorted by name, or the reverse."""
    names = sorted(names, reverse=order == "reverse")
    return "".join(f'<a href="{n}">{n}</a>\n' for n in names)

def checkver(manifest, server):
    """The version checkver.ps1 takes from the page at checkver's url."""
    check = manifest["checkver"]
    page = server.get(check["url"])
    if page is None:
        return None, f"checkver's url {check['url']} is not on the server"
    found = list(re.finditer(check["regex"], page.decode() if isinstance(page, bytes) else page))
    if not found:
        return None, f"checkver's regex {check['regex']} matches nothing at {check['url']}"
    match = found[-1] if check.get("reverse") else found[0]
    return match.group(1), None

def textfile_hash(text, basename):
    """The hash find_hash_in_textfile finds for basename in a text file with no regex given."""
    whole = re.match(r"^\s*([a-fA-F0-9]+)\s*$", text, re.IGNORECASE)
    if whole:
        return whole.group(1).lower()
    name = re.escape(basename)
    match = re.search(rf"([a-fA-F0-9]{{32,128}})[\x20\t]+.*{name}(?:\s|$)|{name}[\x20\t]+.*?([a-fA-F0-9]{{32,128}})",
                      text, re.IGNORECASE)
    return (match.group(1) or "").lower() if match else None

for layout, base in (("one folder", "https://dl.randexit.org/randexit"), ("a folder per release", "https://dl.randexit.org/r/{v}")):
    made = {v: release(v, base.format(v=v)) for v in VERSIONS}
    bucket = json.load(open(os.path.join(made["1.0.0"], "manifests", "scoop", "randexit.json")))
    for order in ("name", "reverse"):
        server, names = {}, {}
        for newest in VERSIONS[:]:
            # Release newest is published: its files, the listings, latest-version.txt where it is read.
            url = base.format(v=newest)
            for file in os.listdir(made[newest]):
                path = os.path.join(made[newest], file)
                if os.path.isfile(path):
                    server[f"{url}/{file}"] = open(path, "rb").read()
                    names.setdefault(url, set()).add(file)
            if "{v}" in base:
                parent = base.split("/{v}")[0]
                server[f"{parent}/latest-version.txt"] = server[f"{url}/latest-version.txt"]
                names.setdefault(parent, set()).update({f"{v}/" for v in VERSIONS[:VERSIONS.index(newest) + 1]} | {"latest-version.txt"})
            for folder, files in names.items():
                server[f"{folder}/"] = listing(files, order)
            where = f"{layout}, listed in {order} order, {newest} the newest"
            version, problem = checkver(bucket, server)
            if version != newest:
                problems.append(f"{where}: checkver finds {version}: {problem or ''}")
                continue
            for key, entry in bucket["autoupdate"]["architecture"].items():
                zip_url = entry["url"].replace("$version", version)
                if zip_url not in server or zipfile.ZipFile(__import__("io").BytesIO(server[zip_url])).comment != newest.encode():
                    problems.append(f"{where}: autoupdate's {key} url {zip_url} is not {newest}'s zip")
                    continue
                hash_url = entry["hash"]["url"].replace("$baseurl", zip_url.rsplit("/", 1)[0])
                digest = textfile_hash(server.get(hash_url, b"").decode(), zip_url.rsplit("/", 1)[1])
                if digest != hashlib.sha256(server[zip_url]).hexdigest():
                    problems.append(f"{where}: autoupdate's {key} hash from {hash_url} is {digest}, not the zip's")
                if entry["extract_dir"].replace("$version", version) != "randexit":
                    problems.append(f"{where}: autoupdate's {key} extract_dir is {entry['extract_dir']}")
        # The listings hold the fault a listing's order would give: in name
        # order 1.9.0 comes after 1.10.0, so a listing's last version is not the newest.
        if order == "name" and layout == "one folder":
            listed = re.findall(r"randexit-([0-9][\w.+~-]*?)-win64\.zip", listing(
                [f"randexit-{v}-win64.zip" for v in VERSIONS[:3]], order))
            if listed[-1] != "1.9.0":
                problems.append(f"the name-order listing of 1.0.0 to 1.10.0 ends with {listed[-1]}, not 1.9.0")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

# What the manifests say of each zip is true of it: each processor's
# installer names its own zip's address, hash and folder, and the exe there
# is for that processor.
"$python" - "$winget/Randexit.Randexit.installer.yaml" "$scoop" "$url" "$tree/project.json" "$locale" "$here" "$homepage" "${zips[@]}" <<'PY' || flag "see above"
import hashlib, json, os, re, sys, yaml, zipfile
installer, scoop_path, url, project, locale_path, here, homepage = sys.argv[1:8]
zips = dict(pair.split(":", 1) for pair in sys.argv[8:])
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "release"))
from pe_machine import PUBLISHED, pe_machine
from project import processor_name
manifest = yaml.safe_load(open(installer))
scoop = json.load(open(scoop_path))
facts = json.load(open(project))
problems = []
# Each zip's processor by winget's and Scoop's names, and the zip's name after
# the version, as they were published; every processor with a zip has one here.
WANT = {names["winget"]: (names["scoop"], names["zip"]) for names in PUBLISHED.values()}
zips = {processor_name(facts, "winget", processor): path for processor, path in zips.items()}
if sorted(zips) != sorted(WANT):
    problems.append(f"the trees' zips are for {sorted(zips)}, want {sorted(WANT)}")
architectures = [i["Architecture"] for i in manifest["Installers"]]
if sorted(architectures) != sorted(zips):
    problems.append(f"winget's installers are for {architectures}, the zips for {sorted(zips)}")
if sorted(scoop["architecture"]) != sorted(WANT[a][0] for a in zips):
    problems.append(f"Scoop's architectures are {sorted(scoop['architecture'])}")
# Scoop's homepage is the project's home page, never the download folder.
if scoop["homepage"] != homepage or scoop["homepage"].rstrip("/") == url.rstrip("/"):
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
locale = yaml.safe_load(open(locale_path))
want = {"PublisherUrl": homepage, "PackageUrl": homepage,
        "LicenseUrl": f"https://spdx.org/licenses/{facts['license']}.html"}
for field, value in want.items():
    if locale.get(field) != value:
        problems.append(f"winget's {field} is {locale.get(field)!r}, want {value!r}")
# checkver reads latest-version.txt beside the zips, which names this release.
check = scoop["checkver"]
latest = open(os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(scoop_path))), "latest-version.txt")).read()
if check["url"] != f"{url}/latest-version.txt" or check.get("reverse") or not re.fullmatch(check["regex"], latest) \
        or re.match(check["regex"], latest).group(1) != scoop["version"]:
    problems.append(f"checkver {check} does not find {scoop['version']} in latest-version.txt, {latest!r}")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

finish
echo "ok: winget and Scoop manifests pass their schemas, name each zip's hash and paths that are in it"
