#!/usr/bin/env bash
# Builds a package from a build tree, the way `make package` does, and checks it:
#   package_check.sh deb|lintian|refused|zip BUILD-DIR VERSION CPACK [ARCH]
#   deb, lintian  the .deb of a tree whose tool is the musl static-pie one,
#                 for Debian architecture ARCH
#   refused       a tree whose tool links glibc makes no .deb, and says why
#   zip           the Windows zip
set -u

kind=$1
build=$2
version=$3
cpack=$4
arch=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
# The cmake beside the cpack that configured the tree.
cmake=$(dirname "$cpack")/cmake

# Packages the tree into $work with GENERATOR; leaves cpack's status and log.
package() {
    CPACK=$cpack "$here/../../packaging/cpack.sh" "$here/../.." "$build" -G "$1" -B "$work" >"$work/cpack.log" 2>&1
    cpack_status=$?
}

case $kind in
refused)
    package DEB
    ((cpack_status != 0)) || fail "a tool that links glibc was packaged"
    grep -q 'randexit: no package is made: packaging needs musl' "$work/cpack.log" ||
        fail "no reason given: $(cat "$work/cpack.log")"
    compgen -G "$work/*.deb" >/dev/null && fail "a .deb was left behind"
    finish
    echo "ok: a tool linked with glibc is not packaged, and cpack says why"
    exit 0
    ;;
deb | lintian)
    linux_only "a .deb is a Debian package"
    command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
    [[ $kind == lintian ]] && { command -v lintian >/dev/null || skip "lintian is not installed"; }
    package DEB
    ((cpack_status == 0)) || { cat "$work/cpack.log"; fail "cpack failed"; }
    deb=$work/randexit_${version}_${arch}.deb
    [[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work")"
    if [[ $kind == lintian ]]; then
        # At its strictest: every tag, pedantic ones too, fails the check
        # unless packaging/lintian-overrides gives its reason.
        lintian -I -E --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1 ||
            fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
        echo "ok: lintian -I -E --pedantic finds nothing that is not overridden with its reason"
        exit 0
    fi

    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $NF}' | sort)
    want=$(sort <<'LIST'
-rwxr-xr-x ./usr/bin/randexit
-rw-r--r-- ./usr/share/doc/randexit/README.md.gz
-rw-r--r-- ./usr/share/doc/randexit/THIRD-PARTY-NOTICES.txt.gz
-rw-r--r-- ./usr/share/doc/randexit/changelog.gz
-rw-r--r-- ./usr/share/doc/randexit/copyright
-rw-r--r-- ./usr/share/lintian/overrides/randexit
-rw-r--r-- ./usr/share/man/man1/randexit.1.gz
LIST
    )
    [[ $files == "$want" ]] || flag "files in the package:"$'\n'"$files"
    dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' | grep . && flag "folders not 0755"
    dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$' && flag "files not owned by root"

    field() { dpkg-deb -f "$deb" "$1"; }
    [[ $(field Package) == randexit ]] || flag "Package: $(field Package)"
    [[ $(field Version) == "$version" ]] || flag "Version: $(field Version), want $version"
    [[ $(field Architecture) == "$arch" ]] || flag "Architecture: $(field Architecture), want $arch"
    [[ $(field Section) == utils ]] || flag "Section: $(field Section)"
    [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || flag "Maintainer: $(field Maintainer)"
    [[ $(field Description | wc -l) -ge 3 ]] || flag "no long description: $(field Description)"
    description=$(field Description | tr -s ' \n' '  ')
    [[ -z $(field Depends) ]] || flag "a static tool that depends on: $(field Depends)"
    # The source packages of the static libraries built into it, as Debian
    # records them: for each archive that gave the link a member, the package
    # dpkg says installed it (name:arch where it is one processor's), by its
    # source and the source's version. The start files are left out, as
    # Debian leaves them out.
    record=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["link_record"])' "$build/project.json")
    [[ -f $record ]] || fail "no link record: '$record'"
    packages=()
    while read -r archive; do
        owner=$(dpkg-query -S "$archive" 2>/dev/null || dpkg-query -S "$(realpath "$archive")" 2>/dev/null) ||
            { flag "no Debian package owns $archive"; continue; }
        package=${owner%%: *}
        [[ $package != *:* || $package == *:"$arch" ]] || flag "$archive is of another processor's package, $package"
        packages+=("$package")
    done < <(sed -n 's|^\(/[^ (]*\.a\)(.*$|\1|p' "$record" | sort -u)
    [[ " ${packages[*]} " == *" musl-dev:$arch "* ]] || flag "the link took no member from musl-dev:$arch: ${packages[*]}"
    built_using=$(for package in "${packages[@]}"; do
        dpkg-query -W -f '${source:Package} (= ${source:Version})\n' "$package"
    done | LC_ALL=C sort -u | paste -sd, | sed 's/,/, /g')
    [[ $(field Static-Built-Using) == "$built_using" ]] ||
        flag "Static-Built-Using: '$(field Static-Built-Using)', want '$built_using'"
    [[ $description =~ statically\ linked\ with\ musl ]] || flag "description: $description"

    dpkg-deb -x "$deb" "$work/root"
    # The label names the processor the binary is for, as its ELF header says.
    machine=$(readelf -hW "$work/root/usr/bin/randexit" | sed -n 's/^ *Machine: *//p')
    flags=$(readelf -hW "$work/root/usr/bin/randexit" | sed -n 's/^ *Flags: *//p')
    case $machine in
    *X86-64) elf_arch=amd64 ;;
    AArch64) elf_arch=arm64 ;;
    ARM) [[ $flags == *hard-float* ]] && elf_arch=armhf || elf_arch=armel ;;
    "Intel 80386") elf_arch=i386 ;;
    *) elf_arch="unknown ($machine)" ;;
    esac
    [[ $(field Architecture) == "$elf_arch" ]] ||
        flag "labelled $(field Architecture), but the binary is for $elf_arch ($machine, $flags)"
    number=$("${emulator[@]}" "$work/root/usr/bin/randexit") || flag "the packaged tool exited $?"
    well_formed "$number" || flag "the packaged tool printed '$number'"
    cmp -s "$work/root/usr/bin/randexit" "$build/randexit" || flag "the packaged tool is not the tested build"
    doc=$work/root/usr/share/doc/randexit
    # The copyright file, read by python3-debian's strict DEP-5 parser.
    /usr/bin/python3 - "$doc/copyright" <<'PY' || flag "the copyright file, above"
import sys
from debian import copyright
parsed = copyright.Copyright(open(sys.argv[1], encoding="utf-8"), strict=True)
problems = []
if parsed.header.upstream_name != "randexit":
    problems.append(f"Upstream-Name {parsed.header.upstream_name!r}")
if "musl" not in (parsed.header.comment or ""):
    problems.append("the Comment does not say that musl is linked in")
governing = parsed.find_files_paragraph("usr/bin/randexit")
if governing is None or governing.license.synopsis != "Expat":
    problems.append("usr/bin/randexit is not under Expat")
texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
if "Permission is hereby granted" not in texts.get("Expat", ""):
    problems.append(f"no Expat licence text: {sorted(texts)}")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    gzip -dc "$doc/THIRD-PARTY-NOTICES.txt.gz" >"$work/notices" || flag "the notices are not valid gzip"
    grep -q "^musl " "$work/notices" || flag "the notices do not name musl"
    grep -q "are in copyright beside this file" "$work/notices" || flag "the notices do not point at the copyright file"
    gzip -t "$doc/README.md.gz" || flag "README.md.gz is not valid gzip"
    ;;
zip)
    package ZIP
    ((cpack_status == 0)) || { cat "$work/cpack.log"; fail "cpack failed"; }
    zip=$work/randexit-${version}-win64.zip
    [[ -f $zip ]] || fail "no $(basename "$zip"): $(ls "$work")"
    folder=randexit-$version-win64
    entries=$(cd "$work" && "$cmake" -E tar tf "$zip" | sort)
    want=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.md" "$folder/THIRD-PARTY-NOTICES.txt" "$folder/randexit.exe")
    [[ $entries == "$want" ]] || flag "zip holds:"$'\n'"$entries"
    (cd "$work" && "$cmake" -E tar xf "$zip")
    cmp -s "$work/$folder/randexit.exe" "$build/randexit.exe" || flag "the zipped randexit.exe is not the tested build"
    # The documents have CRLF line ends, as Windows 7's Notepad needs, and
    # are the sources' text otherwise.
    for document in README.md LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        file=$work/$folder/$document
        lf=$(tr -cd '\n' <"$file" | wc -c) crlf=$(grep -c $'\r$' "$file")
        ((lf > 0 && lf == crlf)) || flag "$document: $crlf of $lf lines end in CRLF"
    done
    tr -d '\r' <"$work/$folder/README.md" | cmp -s - "$here/../../README.md" || flag "README.md is not the source's"
    tr -d '\r' <"$work/$folder/LICENSE.txt" | cmp -s - "$here/../../LICENSE" || flag "LICENSE.txt is not LICENSE"
    grep -q "are in LICENSE.txt beside this file" "$work/$folder/THIRD-PARTY-NOTICES.txt" ||
        flag "the notices do not point at LICENSE.txt"
    # What the exe holds of MinGW-w64's runtime is under these licences; no
    # winpthread or libstdc++ code is linked in.
    for licence in ZPL-2.1 Lucent; do
        grep -q "^License: $licence" "$work/$folder/THIRD-PARTY-NOTICES.txt" || flag "the notices lack the $licence licence"
    done
    grep -Eiq 'winpthread|libstdc\+\+\.a' "$work/$folder/THIRD-PARTY-NOTICES.txt" &&
        flag "the notices name code that is not linked in"
    ;;
*)
    fail "unknown package kind $kind"
    ;;
esac

finish
echo "ok: $kind package"
