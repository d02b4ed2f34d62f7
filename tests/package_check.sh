#!/usr/bin/env bash
# Builds a package from a build tree with CPack and checks it:
#   package_check.sh deb BUILD-DIR VERSION
#   package_check.sh zip BUILD-DIR VERSION
set -u

kind=$1
build=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

skip() {
    echo "SKIP: $*"
    exit 77
}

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
    [[ -f $deb ]] || { echo "FAIL: no $(basename "$deb"): $(ls "$work")"; exit 1; }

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
    [[ $files == "$want" ]] || fail "files in the package:"$'\n'"$files"
    dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$' && fail "files not owned by root"

    field() { dpkg-deb -f "$deb" "$1"; }
    [[ $(field Package) == randexit ]] || fail "Package: $(field Package)"
    [[ $(field Version) == "$version" ]] || fail "Version: $(field Version), want $version"
    [[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
    [[ $(field Section) == utils ]] || fail "Section: $(field Section)"
    [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
    [[ $(field Description | wc -l) -ge 3 ]] || fail "no long description: $(field Description)"
    if readelf -lW "$build/randexit" | grep -q ' INTERP '; then
        [[ -n $(field Depends) ]] || fail "a dynamically linked tool with no Depends"
    else
        [[ -z $(field Depends) ]] || fail "a static tool that depends on: $(field Depends)"
    fi

    dpkg-deb -x "$deb" "$work/root"
    number=$("$work/root/usr/bin/randexit") || fail "the packaged tool exited $?"
    [[ $number =~ ^[0-9]{1,9}$ ]] || fail "the packaged tool printed '$number'"
    cmp -s "$work/root/usr/bin/randexit" "$build/randexit" || fail "the packaged tool is not the tested build"

    if command -v lintian >/dev/null; then
        lintian "$deb" >"$work/lintian.log" 2>&1
        grep '^E: ' "$work/lintian.log" && fail "lintian reports errors"
        cat "$work/lintian.log"
    else
        echo "lintian is not installed; its check was skipped"
    fi
    ;;
zip)
    package ZIP
    zip=$work/randexit-${version}-win64.zip
    [[ -f $zip ]] || { echo "FAIL: no $(basename "$zip"): $(ls "$work")"; exit 1; }
    entries=$(cmake -E tar tf "$zip" | sort)
    want=$(printf '%s\n' "randexit-$version-win64/LICENSE" "randexit-$version-win64/README.md" \
        "randexit-$version-win64/randexit.exe")
    [[ $entries == "$want" ]] || fail "zip holds:"$'\n'"$entries"
    (cd "$work" && cmake -E tar xf "$zip")
    cmp -s "$work/randexit-$version-win64/randexit.exe" "$build/randexit.exe" ||
        fail "the zipped randexit.exe is not the tested build"
    ;;
*)
    echo "FAIL: unknown package kind $kind"
    exit 1
    ;;
esac

((failures == 0)) || exit 1
echo "ok: $kind package"
