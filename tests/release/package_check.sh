#!/usr/bin/env bash
# Builds a package from a build tree, the way `make package` does, and checks it:
#   package_check.sh deb|lintian|refused|zip BUILD-DIR VERSION CMAKE [ARCH]
#   deb, lintian  the .deb of a tree whose tool is the musl static-pie one,
#                 for Debian architecture ARCH
#   refused       a tree whose tool links glibc makes no .deb, and says why
#   zip           the Windows zip of the tree's processor (project.json's
#                 architecture): randexit-VERSION-win64.zip for x64,
#                 randexit-VERSION-win-arm64.zip for arm64
# CMAKE is the cmake that configured the tree.
set -u

kind=$1
build=$2
version=$3
cmake=$4
arch=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
# The time the package's files must carry: later than any file of the tree,
# so that dpkg-deb's clamping to SOURCE_DATE_EPOCH cannot stand in for it, and
# an odd second, which a zip's DOS time rounds down to the even one before it.
epoch=4000000001

# Packages the tree into $work/out under umask 077 and another time zone than
# UTC; leaves package.py's status and log.
package() {
    (umask 077 && SOURCE_DATE_EPOCH=$epoch TZ=Pacific/Auckland /usr/bin/python3 "$here/../../release/package.py" \
        "$build" "$work/out") >"$work/package.log" 2>&1
    package_status=$?
}

case $kind in
refused)
    package
    ((package_status != 0)) || fail "a tool that links glibc was packaged"
    reason="randexit: no package is made: packaging needs musl (Debian packages musl-tools and musl-dev): the .deb \
ships the musl static-pie tool, which needs nothing at run time, and this tree's tool links glibc dynamically"
    [[ $(cat "$work/package.log") == "$reason" ]] || fail "not the reason: $(cat "$work/package.log")"
    compgen -G "$work/out/*.deb" >/dev/null && fail "a .deb was left behind"
    finish
    echo "ok: a tool linked with glibc is not packaged, and package.py says why"
    exit 0
    ;;
deb | lintian)
    command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
    [[ $kind == lintian ]] && { command -v lintian >/dev/null || skip "lintian is not installed"; }
    package
    ((package_status == 0)) || { cat "$work/package.log"; fail "package.py failed"; }
    deb=$work/out/randexit_${version}_${arch}.deb
    [[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work/out")"
    if [[ $kind == lintian ]]; then
        # At its strictest: every tag, pedantic ones too, fails the check
        # unless release/lintian-overrides gives its reason.
        lintian -I -E --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1 ||
            fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
        echo "ok: lintian -I -E --pedantic finds nothing that is not overridden with its reason"
        exit 0
    fi

    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $NF}' | sort)
    want=$(sort <<'LIST'
-rwxr-xr-x ./usr/bin/randexit
-rw-r--r-- ./usr/share/doc/randexit/README.md
-rw-r--r-- ./usr/share/doc/randexit/docs/benchmarks.md
-rw-r--r-- ./usr/share/doc/randexit/docs/development.md
-rw-r--r-- ./usr/share/doc/randexit/docs/release.md
-rw-r--r-- ./usr/share/doc/randexit/docs/threat-model.md
-rw-r--r-- ./usr/share/doc/randexit/docs/windows.md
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
    # Every entry of the .deb carries the release's time, though it was made
    # in another time zone.
    /usr/bin/python3 - "$deb" "$epoch" <<'PY' || flag "the .deb's archives, above"
import io, subprocess, sys, tarfile
deb, epoch = sys.argv[1], int(sys.argv[2])
problems = []
raw = open(deb, "rb").read()
offset = 8
while offset < len(raw):
    name, mtime, size = raw[offset:offset + 16].strip(), int(raw[offset + 16:offset + 28]), int(raw[offset + 48:offset + 58])
    if mtime != epoch:
        problems.append(f"ar member {name} dated {mtime}")
    offset += 60 + size + size % 2
def tar(option):
    return tarfile.open(fileobj=io.BytesIO(subprocess.run(["dpkg-deb", option, deb], check=True, capture_output=True).stdout))
problems += [f"{m.name} dated {m.mtime}" for t in (tar("--fsys-tarfile"), tar("--ctrl-tarfile")) for m in t.getmembers()
             if m.mtime != epoch]
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    # md5sums names every file of the package, in path order, as dpkg-deb
    # lists them; that each digest is right, dpkg --verify says after the install below.
    listed=$(dpkg-deb -I "$deb" md5sums | awk '{print "./" $2}')
    [[ $listed == "$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $NF}' | LC_ALL=C sort)" ]] ||
        flag "md5sums does not list the package's files in order: $listed"
    # Installed-Size is what dpkg-gencontrol reckons of the package's files
    # with DEBIAN/ there and empty, as dh_gencontrol runs before dh_md5sums.
    dpkg-deb -x "$deb" "$work/measured" && mkdir "$work/measured/DEBIAN"
    reckoned=$(cd "$work" && dpkg-gencontrol -c"$here/../../release/control" -l"$here/../../docs/changelog" \
        -f"$work/files" -P"$work/measured" -O 2>/dev/null | sed -n 's/^Installed-Size: //p')
    [[ -n $reckoned && $(dpkg-deb -f "$deb" Installed-Size) == "$reckoned" ]] ||
        flag "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size), dpkg-gencontrol reckons '$reckoned'"

    field() { dpkg-deb -f "$deb" "$1"; }
    [[ $(field Package) == randexit ]] || flag "Package: $(field Package)"
    [[ $(field Version) == "$version" ]] || flag "Version: $(field Version), want $version"
    changelog_version=$(dpkg-parsechangelog -l "$here/../../docs/changelog" -SVersion)
    [[ $(field Version) == "$changelog_version" ]] || flag "Version: $(field Version), docs/changelog's is $changelog_version"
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
    record=$(/usr/bin/python3 "$here/../../release/project.py" "$build/project.json" link_record)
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
    # usr/bin/randexit's paragraph names the project's licence and every
    # licence of the code the link record says it holds, as each package's
    # copyright file gives it: the governing paragraphs of a machine-readable
    # one, the project's table of what a free-form one states (naming the
    # file it was read from); each has a stand-alone paragraph with its text.
    # Those licences are also checked against a table read by hand from the
    # copyright files, which shares no code with the generator.
    /usr/bin/python3 - "$doc/copyright" "$record" "$here/../../release" "$arch" <<'PY' || flag "the copyright file, above"
import os, sys
from debian import copyright
sys.path.insert(0, sys.argv[3])
import linkage, notices
parsed = copyright.Copyright(open(sys.argv[1], encoding="utf-8"), strict=True)
problems = []
if parsed.header.upstream_name != "randexit":
    problems.append(f"Upstream-Name {parsed.header.upstream_name!r}")
if "musl" not in (parsed.header.comment or ""):
    problems.append("the Comment does not say that musl is linked in")
want = {"Expat"}
for component in linkage.components(sys.argv[2]):
    path = linkage.copyright_file(component)
    text = open(path, encoding="utf-8").read()
    machine_readable = notices.parse_dep5(text)
    if machine_readable is not None:
        want.update(notices.licence_name(p) for p in notices.governing_paragraphs(machine_readable, component))
        continue
    entry = notices.free_form_terms(text, component, path)
    if entry is None:
        problems.append(f"{component.source}: {path} is free-form and no table entry covers it")
    else:
        want.add(entry["dep5"])
governing = parsed.find_files_paragraph("usr/bin/randexit")
named = set(governing.license.synopsis.split(" and ")) if governing else set()
if named != want:
    problems.append(f"usr/bin/randexit is under {sorted(named)}, want {sorted(want)}")
# The project's licence, libgcc's and musl's; on armhf the link also takes
# musl's src/string/arm/memcpy.S, which musl-dev's copyright file puts under
# BSD-2-clause.
BY_PROCESSOR = {
    "amd64": {"Expat", "GPL-3+ with GCC-exception-3.1 exception", "MIT"},
    "arm64": {"Expat", "GPL-3+ with GCC-exception-3.1 exception", "MIT"},
    "armhf": {"Expat", "GPL-3+ with GCC-exception-3.1 exception", "MIT", "BSD-2-clause"},
}
if sys.argv[4] not in BY_PROCESSOR:
    problems.append(f"no table of the licences usr/bin/randexit is under on {sys.argv[4]}")
elif named != BY_PROCESSOR[sys.argv[4]]:
    problems.append(f"usr/bin/randexit is under {sorted(named)}, on {sys.argv[4]} it is under {sorted(BY_PROCESSOR[sys.argv[4]])}")
if not {"MIT", "GPL-3+ with GCC-exception-3.1 exception"} <= named:
    problems.append(f"usr/bin/randexit does not name musl's and GCC's licences: {sorted(named)}")
texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
for name in sorted(named):
    if not texts.get(name, "").strip():
        problems.append(f"no stand-alone licence text for {name}: {sorted(texts)}")
if "Permission is hereby granted" not in texts.get("Expat", ""):
    problems.append(f"no Expat licence text: {sorted(texts)}")
if "GCC Runtime Library Exception" not in texts.get("GPL-3+ with GCC-exception-3.1 exception", "").replace("\n", " "):
    problems.append("the GCC licence paragraph does not hold the exception's text")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    # dpkg installs the package into a root of its own, and purging it leaves nothing behind.
    root=$work/dpkg-root
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" && : >"$root/var/lib/dpkg/status"
    dpkg_in_root() { dpkg --root="$root" --log=/dev/null --force-not-root --force-architecture "$@" >>"$work/dpkg.log" 2>&1; }
    if dpkg_in_root -i "$deb"; then
        cmp -s "$root/usr/bin/randexit" "$build/randexit" || flag "dpkg -i did not install the tool"
        # dpkg checks every installed file against the package's md5sums.
        verified=$(dpkg --root="$root" --verify randexit 2>&1) && [[ -z $verified ]] ||
            flag "dpkg --verify: $verified"
        dpkg_in_root --purge randexit || flag "dpkg --purge: $(cat "$work/dpkg.log")"
        left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
        [[ -z $left ]] || flag "left behind by dpkg --purge: $left"
    else
        flag "dpkg -i: $(cat "$work/dpkg.log")"
    fi
    gzip -dc "$doc/THIRD-PARTY-NOTICES.txt.gz" >"$work/notices" || flag "the notices are not valid gzip"
    grep -q "^musl " "$work/notices" || flag "the notices do not name musl"
    tr -s '\n' ' ' <"$work/notices" | grep -q "are in copyright beside this file" ||
        flag "the notices do not point at the copyright file"
    cmp -s "$doc/README.md" "$here/../../README.md" || flag "README.md is not the source's"
    for document in "$here"/../../docs/*.md; do
        cmp -s "$doc/docs/$(basename "$document")" "$document" || flag "docs/$(basename "$document") is not the source's"
    done
    # Every relative link of the package's documents resolves inside it.
    /usr/bin/python3 "$here/shipped_links.py" "$deb" || flag "links in the package's documents, above"
    ;;
zip)
    package
    ((package_status == 0)) || { cat "$work/package.log"; fail "package.py failed"; }
    architecture=$(/usr/bin/python3 "$here/../../release/project.py" "$build/project.json" architecture)
    suffix=$(/usr/bin/python3 "$here/../../release/project.py" "$build/project.json" --name zip) || fail "no zip name"
    stem=randexit-$version-$suffix
    zip=$work/out/$stem.zip
    folder=randexit
    [[ -f $zip ]] || fail "no $(basename "$zip"): $(ls "$work/out")"
    entries=$(cd "$work" && "$cmake" -E tar tf "$zip" | sort)
    want=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.md" "$folder/THIRD-PARTY-NOTICES.txt" \
        "$folder/loop.bat" "$folder/pick.bat" "$folder/take-number.bat" "$folder/randexit.exe" | sort)
    # The documents the README links to, beside it as the links name them.
    want=$(printf '%s\n' "$want" $(cd "$here/../.." && printf "$folder/%s\n" docs/*.md) | sort)
    [[ $entries == "$want" ]] || flag "zip holds:"$'\n'"$entries"
    # Each entry is dated with the release's time in UTC, though the zip was
    # made in another time zone, and carries its Unix mode, 0644 or, for
    # the exe, 0755, though it was made under umask 077.
    /usr/bin/python3 - "$zip" <<'PY' || flag "the zip's entries, above"
import sys, zipfile
problems = []
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    mode = 0o100755 if entry.filename.endswith(".exe") else 0o100644
    if (entry.date_time, entry.create_system, entry.external_attr) != ((2096, 10, 2, 7, 6, 40), 3, mode << 16):
        problems.append(f"{entry.filename}: {entry.date_time}, system {entry.create_system}, "
                        f"attributes {entry.external_attr:#x}")
for problem in problems:
    print("FAIL:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    (cd "$work" && "$cmake" -E tar xf "$zip")
    cmp -s "$work/$folder/randexit.exe" "$build/randexit.exe" || flag "the zipped randexit.exe is not the tested build"
    # The zip's name and the tree's architecture are the ones published for
    # the processor the exe's COFF header names.
    machine=$(/usr/bin/python3 "$here/pe_machine.py" "$work/$folder/randexit.exe")
    [[ $machine == "$architecture" ]] || flag "$(basename "$zip") is for $architecture, but its exe is for $machine"
    published=$(/usr/bin/python3 "$here/pe_machine.py" "$work/$folder/randexit.exe" zip)
    [[ $(basename "$zip") == "randexit-$version-$published.zip" ]] ||
        flag "$(basename "$zip") holds an exe published as randexit-$version-$published.zip"
    # The documents and batch files have CRLF line ends, as Windows 7's
    # Notepad needs, and are the sources' text otherwise.
    for document in README.md LICENSE.txt THIRD-PARTY-NOTICES.txt loop.bat pick.bat take-number.bat \
        $(cd "$here/../.." && ls docs/*.md); do
        file=$work/$folder/$document
        lf=$(tr -cd '\n' <"$file" | wc -c) crlf=$(grep -c $'\r$' "$file")
        ((lf > 0 && lf == crlf)) || flag "$document: $crlf of $lf lines end in CRLF"
    done
    tr -d '\r' <"$work/$folder/README.md" | cmp -s - "$here/../../README.md" || flag "README.md is not the source's"
    tr -d '\r' <"$work/$folder/LICENSE.txt" | cmp -s - "$here/../../LICENSE" || flag "LICENSE.txt is not LICENSE"
    for document in "$here"/../../docs/*.md; do
        tr -d '\r' <"$work/$folder/docs/$(basename "$document")" | cmp -s - "$document" ||
            flag "docs/$(basename "$document") is not the source's"
    done
    # Every relative link of the zip's documents resolves inside it.
    /usr/bin/python3 "$here/shipped_links.py" "$zip" || flag "links in the zip's documents, above"
    for example in loop.bat pick.bat take-number.bat; do
        tr -d '\r' <"$work/$folder/$example" | cmp -s - <(tr -d '\r' <"$here/../../examples/$example") ||
            flag "$example is not examples/$example"
    done
    tr -s '\r\n' '  ' <"$work/$folder/THIRD-PARTY-NOTICES.txt" | grep -q "are in LICENSE.txt beside this file" ||
        flag "the notices do not point at LICENSE.txt"
    # The exe links no runtime library, so the notices name no other
    # project's code, and say so.
    grep -Eq '^(License|Files|Copyright):' "$work/$folder/THIRD-PARTY-NOTICES.txt" &&
        flag "the notices name another project's code: $(grep -E '^(License|Files):' "$work/$folder/THIRD-PARTY-NOTICES.txt")"
    tr -s '\r\n' '  ' <"$work/$folder/THIRD-PARTY-NOTICES.txt" | grep -q "The linker recorded no code of another project in it" ||
        flag "the notices do not say that the exe holds no other project's code"
    ;;
*)
    fail "unknown package kind $kind"
    ;;
esac

finish
echo "ok: $kind package"
