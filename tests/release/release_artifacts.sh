#!/usr/bin/env bash
# Gathers what a build of the release must reproduce into one folder, laid out
# alike for every build, so that diffoscope can compare two of them whole:
#   release_artifacts.sh TREE CLONE OUT [--assemble]
# TREE is a source tree after `make package`, CLONE the git clone whose
# tarball the release carries. OUT gets each tree's .debs, zips and exes
# (packages/), TREE's own release but for the tarball, with SHA256SUMS and the
# bill of materials as they would be without it (own-release/), and the modes
# of its files (own-release.modes). The release itself (release/) is CLONE's,
# or with --assemble the one release.sh assembles from TREE's packages with
# CLONE's tarball. The .buildinfo, a record of one build dated by the clock,
# is left out of both.
set -euo pipefail

tree=$1 clone=$2 out=$3 assemble=${4:-}
mkdir -p "$out/packages" "$out/own-release"
version=$(/usr/bin/python3 "$(dirname "$0")/../../release/project.py" "$tree/build/native/project.json" version)
tarball=randexit-$version.tar.gz

for package in "$tree"/build/*/packages/*.deb "$tree"/build/*/packages/*.zip \
    "$tree"/build/windows/randexit.exe "$tree"/build/windows-arm64/randexit.exe; do
    [[ -f $package ]] || continue
    relative=${package#"$tree/build/"}
    mkdir -p "$out/packages/$(dirname "$relative")"
    cp "$package" "$out/packages/$relative"
done

own=$tree/build/release
for file in "$own"/*; do
    case $(basename "$file") in
    "$tarball" | SHA256SUMS | randexit.cdx.json | *.buildinfo) ;;
    *) cp "$file" "$out/own-release/" ;;
    esac
done
grep -v -e " $tarball\$" -e ' randexit.cdx.json$' "$own/SHA256SUMS" >"$out/own-release/SHA256SUMS"
# The bill of materials without the tarball's component and the serial
# number, which hashes it.
/usr/bin/python3 - "$own/randexit.cdx.json" "$out/own-release/randexit.cdx.json" <<'PY'
import json, sys
bom = json.load(open(sys.argv[1]))
bom.pop("serialNumber")
bom["components"] = [c for c in bom["components"] if not c["name"].endswith(".tar.gz")]
json.dump(bom, open(sys.argv[2], "w"), indent=2, sort_keys=True)
PY
find "$own" -printf '%y %m %P\n' | grep -v " $tarball\$" | sort >"$out/own-release.modes"

if [[ $assemble == --assemble ]]; then
    trees=()
    for arch in native arm64 armhf; do
        compgen -G "$tree/build/$arch/packages/*.deb" >/dev/null && trees+=("$tree/build/$arch")
    done
    for windows in windows windows-arm64; do
        compgen -G "$tree/build/$windows/packages/*.zip" >/dev/null && trees+=(--windows "$tree/build/$windows")
    done
    "$tree/release/release.sh" "$clone" "$out/release" "${trees[@]}" >"$out.assemble.log" 2>&1 ||
        { cat "$out.assemble.log" >&2; echo "release.sh over $tree's packages with $clone's tarball failed" >&2; exit 1; }
    rm -f "$out.assemble.log"
else
    cp -a "$clone/build/release" "$out/release"
fi
rm -f "$out/release"/*.buildinfo
