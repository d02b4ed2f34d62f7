#!/usr/bin/env bash
# Assembles a release from the packages the build trees made:
#   release.sh SOURCE-DIR RELEASE-DIR DEB-TREE [WINDOWS-TREE [ZIP EXE]]
# RELEASE-DIR gets the .deb, the Windows zip (ZIP, holding EXE, when given;
# else the one in WINDOWS-TREE/packages, holding its randexit.exe), the
# CycloneDX bill of materials randexit.cdx.json, and SHA256SUMS over all three.
# Every file is a function of the sources: no clock is read.
set -euo pipefail

source_dir=$1 release=$2 deb_tree=$3 windows_tree=${4:-} zip=${5:-} exe=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
python=$(command -v python3) || { echo "release: python3 is needed" >&2; exit 1; }

debs=("$deb_tree"/packages/*.deb)
[[ -f ${debs[0]} ]] || { echo "release: no .deb in $deb_tree/packages" >&2; exit 1; }
version=$(dpkg-deb -f "${debs[0]}" Version)
epoch=$("$here/source-date-epoch.sh" "$source_dir")

rm -rf "$release"
mkdir -p "$release"
cp "${debs[0]}" "$release/"
artifacts=("$(basename "${debs[0]}")")
sbom_args=("$release/$(basename "${debs[0]}")" "$deb_tree/randexit" "$(cat "$deb_tree/link-record")")
if [[ -n $windows_tree ]]; then
    if [[ -z $zip ]]; then
        zip=$windows_tree/packages/randexit-$version-win64.zip
        exe=$windows_tree/randexit.exe
    fi
    [[ -f $zip ]] || { echo "release: no $zip" >&2; exit 1; }
    cp "$zip" "$release/"
    artifacts+=("$(basename "$zip")")
    sbom_args+=("$release/$(basename "$zip")" "$exe" "$(cat "$windows_tree/link-record")")
fi
"$python" "$here/sbom.py" "$release/randexit.cdx.json" "$version" "$epoch" "${sbom_args[@]}"
(cd "$release" && sha256sum -- "${artifacts[@]}" randexit.cdx.json >SHA256SUMS)
touch -d "@$epoch" "$release"/*
echo "release: $release: $(cd "$release" && ls | tr '\n' ' ')"
