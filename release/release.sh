#!/usr/bin/env bash
# Assembles a release from the packages the build trees made:
#   release.sh SOURCE-DIR RELEASE-DIR DEB-TREE... [--windows WINDOWS-TREE [--signed ZIP EXE]]...
#              [--release-url URL]
# RELEASE-DIR gets the source tarball NAME-VERSION.tar.gz of SOURCE-DIR's
# HEAD (left out, and why said, where it would not be the packages' source:
# source_tarball.sh), the .deb of each DEB-TREE (one per architecture), the
# zip of each WINDOWS-TREE (ZIP, holding EXE, when --signed gives them; else
# the one in WINDOWS-TREE/packages, holding its program), the CycloneDX bill
# of materials randexit.cdx.json, with --release-url the winget and Scoop
# manifests for the zips hosted at URL (manifests.py: manifests/ and
# latest-version.txt), and SHA256SUMS over all of them (release_sums.sh), so
# that the signature over it covers the manifests too. Every file but the
# .buildinfo is a function of the sources; every file is mode 0644 whatever
# the umask, and the folder 0755.
set -euo pipefail

source_dir=$1 release=$2
shift 2
deb_trees=()
while (($# > 0)) && [[ $1 != --windows ]]; do
    deb_trees+=("$1")
    shift
done
windows_trees=() zips=() exes=() release_url=
while (($# > 0)); do
    case $1 in
    --windows)
        windows_trees+=("${2:?release: --windows needs a Windows tree}") zips+=("") exes+=("")
        shift 2 ;;
    --signed)
        ((${#windows_trees[@]} > 0)) || { echo "release: --signed follows the --windows tree it is for" >&2; exit 1; }
        zips[-1]=${2:?release: --signed needs ZIP and EXE} exes[-1]=${3:?release: --signed needs ZIP and EXE}
        shift 3 ;;
    --release-url)
        release_url=${2:?release: --release-url needs the address}
        shift 2 ;;
    *) echo "release: unknown argument $1" >&2; exit 1 ;;
    esac
done
((${#deb_trees[@]} > 0)) || { echo "release: no tree to take a .deb from" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# Debian's interpreter, which has python3-debian, not whatever python3 comes first on PATH.
python=/usr/bin/python3
[[ -x $python ]] || { echo "release: /usr/bin/python3 (with python3-debian) is needed" >&2; exit 1; }
fact() { "$python" "$here/project.py" "$1/project.json" "$2"; }

name=$(fact "${deb_trees[0]}" name)
version=$(fact "${deb_trees[0]}" version)
# The release's time: an exported SOURCE_DATE_EPOCH, else docs/changelog's newest entry's.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source_dir/docs/changelog" -STimestamp)}
[[ $epoch =~ ^[0-9]+$ ]] || { echo "release: no time of a release in $source_dir/docs/changelog (dpkg-parsechangelog, of dpkg-dev)" >&2; exit 1; }

rm -rf "$release"
mkdir -p "$release"
chmod 0755 "$release"
sbom_args=()
tarball=$name-$version.tar.gz
if "$here/source_tarball.sh" "$source_dir" "$name-$version" "$release/$tarball" 2>"$release/why"; then
    sbom_args=(--source "$release/$tarball")
else
    (($? == 2)) || { cat "$release/why" >&2; exit 1; }
    echo "release: $tarball left out: $(cat "$release/why")"
fi
rm "$release/why"
for tree in "${deb_trees[@]}"; do
    [[ $(fact "$tree" version) == "$version" ]] ||
        { echo "release: $tree is version $(fact "$tree" version), ${deb_trees[0]} $version" >&2; exit 1; }
    debs=("$tree"/packages/"${name}_${version}"_*.deb)
    [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "release: want one .deb in $tree/packages; make package makes it" >&2; exit 1; }
    cp "${debs[0]}" "$release/"
    sbom_args+=("$release/$(basename "${debs[0]}")" "$tree/project.json" "$(fact "$tree" program)")
done
for i in "${!windows_trees[@]}"; do
    tree=${windows_trees[i]} zip=${zips[i]} exe=${exes[i]}
    [[ $(fact "$tree" version) == "$version" ]] ||
        { echo "release: $tree is version $(fact "$tree" version), ${deb_trees[0]} $version" >&2; exit 1; }
    if [[ -z $zip ]]; then
        found=("$tree"/packages/"$name-$version"-*.zip)
        [[ ${#found[@]} == 1 && -f ${found[0]} ]] || { echo "release: want one zip in $tree/packages; make package makes it" >&2; exit 1; }
        zip=${found[0]} exe=$(fact "$tree" program)
    fi
    [[ -f $zip ]] || { echo "release: no $zip" >&2; exit 1; }
    cp "$zip" "$release/"
    sbom_args+=("$release/$(basename "$zip")" "$tree/project.json" "$exe")
done
# The record of this build: Debian's .buildinfo, by dpkg-genbuildinfo, with
# the checksums of the .debs and the zips and the installed closure of the
# Build-Depends that release/control's copy takes from build-packages.txt.
# dpkg-distaddfile wants a debian/control in the folder it runs in; nothing
# else of a source package is needed. Its Build-Date is the clock's, so it is
# neither in SHA256SUMS nor hashed in the bill, which names it only.
buildinfo=${name}_${version}_$(dpkg --print-architecture).buildinfo
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/debian"
build_depends=$(sed -e 's/#.*//' "$here/build-packages.txt" | awk '$2 == "release" || $2 ~ /^windows/ {print $1}' | paste -sd, - | sed 's/,/, /g')
sed "s/\${randexit:Build-Depends}/$build_depends/" "$here/control" >"$scratch/debian/control"
for file in "$release"/*.deb "$release"/*.zip; do
    [[ -f $file ]] || continue
    (cd "$scratch" && dpkg-distaddfile -f"$scratch/files" "$(basename "$file")" utils optional)
done
changelog=$(cd "$source_dir/docs" && pwd)/changelog release_path=$(cd "$release" && pwd)
(cd "$scratch" && LC_ALL=C.UTF-8 dpkg-genbuildinfo --build=binary -cdebian/control -l"$changelog" \
    -f"$scratch/files" -u"$release_path" -O"$release_path/$buildinfo") >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; echo "release: dpkg-genbuildinfo (of dpkg-dev) could not write $buildinfo" >&2; exit 1; }
"$python" "$here/sbom.py" "$release/randexit.cdx.json" "$epoch" --buildinfo "$buildinfo" "${sbom_args[@]}"
chmod 0644 "$release"/*
touch -d "@$epoch" "$release"/*
if [[ -n $release_url ]]; then
    ((${#windows_trees[@]} > 0)) || { echo "release: --release-url names where the zips are hosted, but no Windows tree gives one" >&2; exit 1; }
    "$python" "$here/manifests.py" "$release" "${windows_trees[0]}/project.json" "$release_url"
fi
"$here/release_sums.sh" "$release"
echo "release: $release: $(cd "$release" && ls | tr '\n' ' ')"
