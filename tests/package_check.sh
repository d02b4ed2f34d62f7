#!/usr/bin/env bash
# Builds a package from a build tree with CPack and checks it:
#   package_check.sh deb BUILD-DIR VERSION
#   package_check.sh zip BUILD-DIR VERSION
set -u

kind=$1
build=$2
version=$3
source "$(dirname "$0")/common.sh"

package() {  # package GENERATOR: builds the package into $work and names it
    command -v cpack >/dev/null || skip "cpack is not installed"
    (cd "$build" && cpack -G "$1" -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
}

case $kind in
deb)
    command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
    package DEB
    arch=$(dpkg --print-architecture)
    deb=$work/randexit_${version}_${arch}.deb
    [[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work")"

    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $NF}' | sort)
    want=$(sort <<'LIST'
-rwxr-xr-x ./usr/bin/randexit
-rw-r--r-- ./usr/share/doc/randexit/LICENSE
-rw-r--r-- ./usr/share/doc/randexit/README.md
-rw-r--r-- ./usr/share/doc/randexit/changelog.gz
-rw-r--r-- ./usr/share/doc/randexit/copyright
-rw-r--r-- ./usr/share/man/man1/randexit.1.gz
LIST
    )
    [[ $files == "$want" ]] || flag "files in the package:"$'\n'"$files"
    dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$' && flag "files not owned by root"

    field() { dpkg-deb -f "$deb" "$1"; }
    [[ $(field Package) == randexit ]] || flag "Package: $(field Package)"
    [[ $(field Version) == "$version" ]] || flag "Version: $(field Version), want $version"
    [[ $(field Architecture) == "$arch" ]] || flag "Architecture: $(field Architecture)"
    [[ $(field Section) == utils ]] || flag "Section: $(field Section)"
    [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || flag "Maintainer: $(field Maintainer)"
    [[ $(field Description | wc -l) -ge 3 ]] || flag "no long description: $(field Description)"
    if dynamically_linked "$build/randexit"; then
        [[ -n $(field Depends) ]] || flag "a dynamically linked tool with no Depends"
    else
        [[ -z $(field Depends) ]] || flag "a static tool that depends on: $(field Depends)"
    fi

    dpkg-deb -x "$deb" "$work/root"
    number=$("$work/root/usr/bin/randexit") || flag "the packaged tool exited $?"
    well_formed "$number" || flag "the packaged tool printed '$number'"
    cmp -s "$work/root/usr/bin/randexit" "$build/randexit" || flag "the packaged tool is not the tested build"

    if command -v lintian >/dev/null; then
        lintian "$deb" >"$work/lintian.log" 2>&1
        grep '^E: ' "$work/lintian.log" && flag "lintian reports errors"
        cat "$work/lintian.log"
    else
        echo "lintian is not installed; its check was skipped"
    fi
    ;;
zip)
    package ZIP
    zip=$work/randexit-${version}-win64.zip
    [[ -f $zip ]] || fail "no $(basename "$zip"): $(ls "$work")"
    entries=$(cmake -E tar tf "$zip" | sort)
    want=$(printf '%s\n' "randexit-$version-win64/LICENSE" "randexit-$version-win64/README.md" \
        "randexit-$version-win64/randexit.exe")
    [[ $entries == "$want" ]] || flag "zip holds:"$'\n'"$entries"
    (cd "$work" && cmake -E tar xf "$zip")
    cmp -s "$work/randexit-$version-win64/randexit.exe" "$build/randexit.exe" ||
        flag "the zipped randexit.exe is not the tested build"
    ;;
*)
    fail "unknown package kind $kind"
    ;;
esac

finish
echo "ok: $kind package"
