#!/usr/bin/env bash
# Assembles a release from the packages the build trees made:
#   release.sh SOURCE-DIR RELEASE-DIR DEB-TREE [WINDOWS-TREE [ZIP EXE]]
# RELEASE-DIR gets the .deb of the trees' version, the Windows zip (ZIP,
# holding EXE, when given; else the one in WINDOWS-TREE/packages, holding its
# randexit.exe), the CycloneDX bill of materials randexit.cdx.json, and
# SHA256SUMS over the others. Every file is a function of the sources: no
# clock is read.
set -euo pipefail

source_dir=$1 release=$2 deb_tree=$3 windows_tree=${4:-} zip=${5:-} exe=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
# Debian's interpreter, which has python3-debian, not whatever python3 comes first on PATH.
python=/usr/bin/python3
[[ -x $python ]] || { echo "release: /usr/bin/python3 (with python3-debian) is needed" >&2; exit 1; }
fact() { "$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1/project.json" "$2"; }

version=$(fact "$deb_tree" version)
deb=$deb_tree/packages/randexit_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "release: no $deb; make package makes it" >&2; exit 1; }
epoch=$("$here/source-date-epoch.sh" "$source_dir")

rm -rf "$release"
mkdir -p "$release"
cp "$deb" "$release/"
artifacts=("$(basename "$deb")")
sbom_args=("$release/$(basename "$deb")" "$deb_tree/project.json" "$(fact "$deb_tree" program)")
if [[ -n $windows_tree ]]; then
    [[ $(fact "$windows_tree" version) == "$version" ]] ||
        { echo "release: $windows_tree is version $(fact "$windows_tree" version), $deb_tree $version" >&2; exit 1; }
    if [[ -z $zip ]]; then
        zip=$windows_tree/packages/randexit-$version-win64.zip
        exe=$(fact "$windows_tree" program)
    fi
    [[ -f $zip ]] || { echo "release: no $zip" >&2; exit 1; }
    cp "$zip" "$release/"
    artifacts+=("$(basename "$zip")")
    sbom_args+=("$release/$(basename "$zip")" "$windows_tree/project.json" "$exe")
fi
"$python" "$here/sbom.py" "$release/randexit.cdx.json" "$epoch" "${sbom_args[@]}"
(cd "$release" && sha256sum -- "${artifacts[@]}" randexit.cdx.json >SHA256SUMS)
touch -d "@$epoch" "$release"/*
echo "release: $release: $(cd "$release" && ls | tr '\n' ' ')"
