#!/usr/bin/env bash
# The build as a new user meets it, in copies of the source tree:
#   build_checks.sh CASE SOURCE-DIR CMAKE
# CMAKE is the cmake that configured this tree; ctest is its sibling, and
# make is told to use both.
#   failed-configure-starts-afresh   without the cross tools make windows
#       refuses; a configure that failed for lack of them poisons nothing:
#       with the tools back, make windows gives a clean build's bytes.
#   parallel-make-reproducible-packages   make package in a clone (a copy
#       committed to a git repository of its own) writes the source tarball;
#       make -j4 all run package in that tarball unpacked, without .git, in a
#       folder whose path holds a space, under umask 077 and another time
#       zone, gives the same .debs, both Windows zips (x64 and ARM64, each
#       where its tools are here) and exes, and the same release but for
#       the tarball, which it leaves out and says why; assembled again from
#       those packages with the clone's tarball, the same release whole, its
#       SHA256SUMS and bill of materials (serial number too) byte for byte;
#       the tarball is the same made twice under two umasks and time zones;
#       the release checks out, every link of its documents resolves in each
#       artifact and every size the documents write is the file's.
#   version-from-changelog   configure takes the version from docs/changelog's
#       newest entry, refuses one project() cannot hold, and follows a new entry.
set -u

case_name=$1
source_dir=$2
cmake=$3
tools=(CMAKE="$cmake" CTEST="$(dirname "$cmake")/ctest")
source "$(dirname "$0")/../common.sh"

# A copy of the source tree as a clone would hold it: the files git tracks,
# and those not yet added that it does not ignore.
copy_sources() {
    mkdir -p "$1"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 -I{} find {} -maxdepth 0 -type f -print0 | tar -cf - --null -T -) | tar -C "$1" -xf -
    else
        tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$1" -xf -
    fi
}

windows_tools_here() {
    make -s -C "$source_dir" windows-tools >/dev/null 2>&1
}

# Whether the Windows ARM64 build can be made here: its toolchain file says what is missing, or nothing.
windows_arm64_tools_here() {
    [[ -z $("$cmake" -P "$source_dir/cmake/clang-mingw-w64-aarch64.cmake" 2>&1) ]]
}

case $case_name in
failed-configure-starts-afresh)
    windows_tools_here || skip "the Windows cross tools are not installed"
    copy_sources "$work/poisoned"
    copy_sources "$work/clean"
    # A PATH with everything of the machine's but the cross tools.
    mkdir "$work/bin"
    for dir in /usr/local/bin /usr/bin /bin; do
        for tool in "$dir"/*; do
            name=$(basename "$tool")
            case $name in clang* | ld.lld* | lld* | llvm-* | x86_64-w64-mingw32-*) continue ;; esac
            [[ -e $work/bin/$name ]] || ln -s "$tool" "$work/bin/$name"
        done
    done
    PATH=$work/bin make -C "$work/poisoned" "${tools[@]}" windows >"$work/refused.log" 2>&1 && fail "make windows went ahead without clang-19"
    grep -q 'clang-19.* not installed; the Windows build needs the Debian packages clang-19' "$work/refused.log" ||
        fail "make windows did not say why: $(cat "$work/refused.log")"
    [[ ! -e $work/poisoned/build/windows/CMakeCache.txt ]] || fail "make windows configured before it refused"
    # Configuring by hand without the tools fails and leaves a cache behind.
    (cd "$work/poisoned" && PATH=$work/bin "$cmake" --preset windows >"$work/failed.log" 2>&1) &&
        fail "the configure went ahead without clang-19"
    make -C "$work/poisoned" "${tools[@]}" windows >"$work/poisoned.log" 2>&1 || { tail -30 "$work/poisoned.log"; fail "make windows"; }
    if [[ -e $work/poisoned/build/windows/CMakeCache.txt ]] && grep -q 'configuring afresh' "$work/poisoned.log"; then
        echo "the failed configure's cache was dropped"
    fi
    (cd "$work/clean" && "$cmake" --preset windows >"$work/clean.log" 2>&1 &&
        "$cmake" --build --preset windows --target randexit >>"$work/clean.log" 2>&1) || { tail -30 "$work/clean.log"; fail "clean build"; }
    cmp "$work/poisoned/build/windows/randexit.exe" "$work/clean/build/windows/randexit.exe" ||
        fail "the exe after a failed configure differs from a clean build's"
    ;;
parallel-make-reproducible-packages)
    # The clone: the sources committed, as a developer's or CI's clone holds them, at a
    # time unlike the changelog's, so that a release dated by its commit would differ.
    clone=$work/clone
    copy_sources "$clone"
    git_here() { git -C "$clone" -c user.name=randexit -c user.email=maintainers@randexit.invalid \
        -c commit.gpgsign=false -c core.hooksPath=/dev/null "$@" >>"$work/git.log" 2>&1; }
    git_here init -q && git_here add -A && GIT_COMMITTER_DATE=@1797600001 GIT_AUTHOR_DATE=@1797600001 git_here commit -q -m sources ||
        fail "a clone of the sources: $(cat "$work/git.log")"
    (umask 022 && export TZ=UTC && make -C "$clone" "${tools[@]}" package) >"$work/clone.log" 2>&1 ||
        { tail -40 "$work/clone.log"; fail "make package in a clone"; }
    version=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$clone/build/native/project.json")
    tarball=$clone/build/release/randexit-$version.tar.gz
    [[ -f $tarball ]] || fail "make package in a clone wrote no $(basename "$tarball"): $(grep 'release:' "$work/clone.log")"
    # The tarball is a function of the commit: made again under another umask and time zone, the same bytes.
    (umask 077 && TZ=Pacific/Auckland "$source_dir/packaging/source_tarball.sh" "$clone" "randexit-$version" "$work/again.tar.gz") ||
        flag "source_tarball.sh a second time"
    cmp -s "$tarball" "$work/again.tar.gz" || flag "the source tarball differs when made again under umask 077 in another time zone"
    # The tarball unpacked where a distribution or a reviewer would: no .git, a space in the path.
    mkdir -p "$work/from tarball"
    tar -C "$work/from tarball" -xzf "$tarball" || fail "the tarball does not unpack"
    first="$work/from tarball/randexit-$version"
    [[ -f $first/CMakeLists.txt && ! -e $first/.git ]] || fail "the tarball does not hold the sources in randexit-$version/"
    (umask 077 && export TZ=Pacific/Auckland && make -C "$first" "${tools[@]}" -j4 all run package) >"$work/first.log" 2>&1 ||
        { tail -40 "$work/first.log"; fail "make -j4 all run package in the unpacked tarball, under umask 077"; }
    well_formed "$(grep -E '^[0-9]+$' "$work/first.log" | tail -n 1)" || fail "make run printed no number"
    grep -q "release: randexit-$version.tar.gz left out: .* not a" "$work/first.log" ||
        flag "make package in the unpacked tarball did not say why it left the tarball out: $(grep 'release:' "$work/first.log")"
    [[ ! -e $first/build/release/randexit-$version.tar.gz ]] || flag "make package in the unpacked tarball wrote a tarball"
    compared=0
    for package in "$clone"/build/*/packages/*.deb "$clone"/build/*/packages/*.zip "$clone"/build/windows/randexit.exe \
        "$clone"/build/windows-arm64/randexit.exe "$clone"/build/release/*; do
        [[ -f $package && $package != "$tarball" ]] || continue
        twin=$first/${package#"$clone/"}
        case $(basename "$package") in
        # They list the tarball in the clone's release, and only there.
        SHA256SUMS | randexit.cdx.json) continue ;;
        # A record of one build, dated by the clock.
        *.buildinfo) continue ;;
        esac
        [[ -f $twin ]] || { flag "no $(basename "$package") from the unpacked tarball"; continue; }
        cmp -s "$package" "$twin" || flag "$(basename "$package") differs between the clone and the unpacked tarball"
        compared=$((compared + 1))
    done
    ((compared > 0)) || fail "no package was made"
    # Each processor's zip whose tools are here was made, and so compared, in both.
    zips=()
    windows_tools_here && zips+=("randexit-$version-win64.zip")
    windows_arm64_tools_here && zips+=("randexit-$version-win-arm64.zip")
    for zip in "${zips[@]}"; do
        [[ -f $clone/build/release/$zip && -f $first/build/release/$zip ]] || flag "$zip is not in both releases"
    done
    echo "$compared files byte-identical"
    # Their SHA256SUMS and bills of materials are the same but for the tarball.
    grep -v " randexit-$version.tar.gz\$" "$clone/build/release/SHA256SUMS" | grep -v ' randexit.cdx.json$' >"$work/clone.sums"
    grep -v ' randexit.cdx.json$' "$first/build/release/SHA256SUMS" >"$work/first.sums"
    cmp -s "$work/clone.sums" "$work/first.sums" || flag "SHA256SUMS differ in more than the tarball"
    /usr/bin/python3 - "$clone/build/release/randexit.cdx.json" "$first/build/release/randexit.cdx.json" <<'PY' ||
import json, sys
def without_tarball(path):
    bom = json.load(open(path))
    bom.pop("serialNumber")
    bom["components"] = [c for c in bom["components"] if not c["name"].endswith(".tar.gz")]
    return bom
sys.exit(0 if without_tarball(sys.argv[1]) == without_tarball(sys.argv[2]) else 1)
PY
        flag "the bills of materials differ in more than the tarball"
    # The release assembled again from the unpacked tarball's packages, with
    # the clone's tarball, is the clone's release byte for byte: its
    # SHA256SUMS and bill of materials whole, the serial number too.
    rebuilt=$work/rebuilt
    assemble=()
    for arch in native arm64 armhf; do
        compgen -G "$first/build/$arch/packages/*.deb" >/dev/null && assemble+=("$first/build/$arch")
    done
    for tree in windows windows-arm64; do
        compgen -G "$first/build/$tree/packages/*.zip" >/dev/null && assemble+=(--windows "$first/build/$tree")
    done
    "$first/packaging/release.sh" "$clone" "$rebuilt" "${assemble[@]}" >"$work/rebuilt.log" 2>&1 ||
        { cat "$work/rebuilt.log"; fail "release.sh over the unpacked tarball's packages with the clone's tarball"; }
    [[ $(ls "$rebuilt") == "$(ls "$clone/build/release")" ]] ||
        flag "the rebuilt release holds $(ls "$rebuilt" | tr '\n' ' '), the clone's $(ls "$clone/build/release" | tr '\n' ' ')"
    for name in SHA256SUMS randexit.cdx.json; do
        cmp -s "$rebuilt/$name" "$clone/build/release/$name" ||
            flag "$name differs between the clone's release and the one rebuilt from the tarball: $(diff "$clone/build/release/$name" "$rebuilt/$name" | head -5)"
    done
    # Made under umask 077, the release is still readable by all.
    modes=$(find "$first/build/release" -printf '%y %m %P\n' | grep -v -e '^f 644 ' -e '^d 755 ')
    [[ -z $modes ]] || flag "release files not 0644, or folders not 0755, under umask 077: $modes"
    release=$clone/build/release
    (cd "$release" && sha256sum --quiet -c SHA256SUMS) || flag "sha256sum -c SHA256SUMS fails"
    [[ $(awk '{print $2}' "$release/SHA256SUMS" | sort | tr '\n' ' ') == "$(cd "$release" && ls -- *.deb *.zip *.tar.gz *.cdx.json 2>/dev/null | sort | tr '\n' ' ')" ]] ||
        flag "SHA256SUMS does not cover exactly the release's artifacts: $(cat "$release/SHA256SUMS")"
    grep -q " randexit-$version.tar.gz\$" "$release/SHA256SUMS" || flag "SHA256SUMS does not list the source tarball"
    /usr/bin/python3 "$(dirname "$0")/../packaging/sbom_check.py" "$release" || flag "the bill of materials, above"
    /usr/bin/python3 "$(dirname "$0")/../packaging/buildinfo_check.py" "$release" || flag "the .buildinfo, above"
    # What the release's users receive: every relative link of every shipped
    # document resolves inside its artifact, and every size the documents
    # write is the size of the file it names.
    /usr/bin/python3 "$(dirname "$0")/../packaging/shipped_links.py" "$release"/*.zip "$release"/*.deb "$release"/*.tar.gz ||
        flag "links in the release's documents, above"
    /usr/bin/python3 "$(dirname "$0")/../packaging/doc_sizes.py" "$clone" || flag "sizes in the documents, above"
    # A tracked file changed, or a file not yet added: the tarball is left out, and why said.
    for change in tracked untracked; do
        case $change in
        tracked) printf '\n' >>"$clone/README.md" ;;
        untracked) git -C "$clone" checkout -q -- README.md && : >"$clone/notes.txt" ;;
        esac
        make -C "$clone" "${tools[@]}" package >"$work/$change.log" 2>&1 || { tail -20 "$work/$change.log"; fail "make package with a $change change"; }
        grep -q "release: randexit-$version.tar.gz left out: the work tree differs from HEAD" "$work/$change.log" ||
            flag "a $change change: $(grep 'release:' "$work/$change.log")"
        [[ ! -e $tarball ]] || flag "a $change change, and the tarball was still written"
    done
    ;;
version-from-changelog)
    # The version is docs/changelog's newest entry: configure takes it, or
    # refuses one that project() cannot hold, and takes a newer entry at the
    # next build. Each version is configured in a copy of its own.
    entry() {
        printf 'randexit (%s) unstable; urgency=medium\n\n  * A release.\n\n' "$1"
        printf ' -- The randexit developers <maintainers@randexit.invalid>  Sat, 19 Dec 2026 12:00:00 +0000\n\n'
    }
    # Puts an entry for version $2 at the top of copy $1's changelog.
    new_entry() {
        { entry "$2" && cat "$1/docs/changelog"; } >"$1/docs/changelog.new" && mv "$1/docs/changelog.new" "$1/docs/changelog"
    }
    project_version() {
        /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$1/build/project.json"
    }
    n=0
    while read -r version outcome; do
        copy=$work/copy$((n += 1))
        copy_sources "$copy"
        new_entry "$copy" "$version"
        log=$work/configure$n.log
        if "$cmake" -S "$copy" -B "$copy/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRANDEXIT_BUILD_TESTS=OFF >"$log" 2>&1; then
            [[ $outcome == taken ]] || { flag "version $version was taken"; continue; }
            [[ $(project_version "$copy") == "$version" ]] || flag "version $version configured as $(project_version "$copy")"
        else
            [[ $outcome == refused ]] || { tail -20 "$log"; flag "version $version was refused"; continue; }
            # CMake wraps the message's lines.
            tr -s ' \n' '  ' <"$log" | grep -q "docs/changelog's newest version is '$version'; the project's version is up to four numbers" ||
                flag "version $version refused without saying why: $(tail -5 "$log")"
        fi
    done <<'CASES'
1.2.3 taken
2.0 taken
1.2.3-1 refused
1:1.2.3 refused
1.2.3~rc1 refused
CASES
    # A newer entry reaches the tree at its next build, without a configure by hand.
    new_entry "$work/copy1" 1.2.4
    "$cmake" --build "$work/copy1/build" --target randexit >"$work/rebuild.log" 2>&1 || { tail -20 "$work/rebuild.log"; fail "rebuild"; }
    [[ $(project_version "$work/copy1") == 1.2.4 ]] || flag "after a new entry the version is $(project_version "$work/copy1")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
finish
echo "ok: $case_name"
