#!/usr/bin/env bash
# Assembles a release from the packages the build trees made:
#   release.sh SOURCE-DIR RELEASE-DIR DEB-TREE... [--windows WINDOWS-TREE [ZIP EXE]]
# RELEASE-DIR gets the .deb of each DEB-TREE (one per architecture), the
# Windows zip (ZIP, holding EXE, when given; else the one in
# WINDOWS-TREE/packages, holding its randexit.exe), the CycloneDX bill of
# materials randexit.cdx.json, and SHA256SUMS over the others. Every file is a
# function of the sources, mode 0644 whatever the umask: no clock is read.
set -euo pipefail

source_dir=$1 release=$2
shift 2
deb_trees=()
while (($# > 0)) && [[ $1 != --windows ]]; do
    deb_trees+=("$1")
    shift
done
windows_tree= zip= exe=
if (($# > 0)); then
    windows_tree=${2:?release: --windows needs the Windows tree} zip=${3:-} exe=${4:-}
fi
((${#deb_trees[@]} > 0)) || { echo "release: no tree to take a .deb from" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# Debian's interpreter, which has python3-debian, not whatever python3 comes first on PATH.
python=/usr/bin/python3
[[ -x $python ]] || { echo "release: /usr/bin/python3 (with python3-debian) is needed" >&2; exit 1; }
fact() { "$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1/project.json" "$2"; }

name=$(fact "${deb_trees[0]}" name)
version=$(fact "${deb_trees[0]}" version)
epoch=$("$python" "$here/source_date_epoch.py" "$source_dir")

rm -rf "$release"
mkdir -p "$release"
artifacts=() sbom_args=()
for tree in "${deb_trees[@]}"; do
    [[ $(fact "$tree" version) == "$version" ]] ||
        { echo "release: $tree is version $(fact "$tree" version), ${deb_trees[0]} $version" >&2; exit 1; }
    debs=("$tree"/packages/"${name}_${version}"_*.deb)
    [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "release: want one .deb in $tree/packages; make package makes it" >&2; exit 1; }
    cp "${debs[0]}" "$release/"
    artifacts+=("$(basename "${debs[0]}")")
    sbom_args+=("$release/$(basename "${debs[0]}")" "$tree/project.json" "$(fact "$tree" program)")
done
if [[ -n $windows_tree ]]; then
    [[ $(fact "$windows_tree" version) == "$version" ]] ||
        { echo "release: $windows_tree is version $(fact "$windows_tree" version), ${deb_trees[0]} $version" >&2; exit 1; }
    if [[ -z $zip ]]; then
        zip=$windows_tree/packages/$name-$version-win64.zip
        exe=$(fact "$windows_tree" program)
    fi
    [[ -f $zip ]] || { echo "release: no $zip" >&2; exit 1; }
    cp "$zip" "$release/"
    artifacts+=("$(basename "$zip")")
    sbom_args+=("$release/$(basename "$zip")" "$windows_tree/project.json" "$exe")
fi
"$python" "$here/sbom.py" "$release/randexit.cdx.json" "$epoch" "${sbom_args[@]}"
(cd "$release" && sha256sum -- "${artifacts[@]}" randexit.cdx.json >SHA256SUMS)
chmod 0644 "$release"/*
touch -d "@$epoch" "$release"/*
echo "release: $release: $(cd "$release" && ls | tr '\n' ' ')"
