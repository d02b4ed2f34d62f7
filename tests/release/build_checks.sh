#!/usr/bin/env bash
# The build as a new user meets it, in copies of the source tree:
#   build_checks.sh CASE SOURCE-DIR CMAKE
# CMAKE is the cmake that configured this tree; ctest is its sibling, and
# make is told to use both.
#   failed-configure-starts-afresh   without the cross tools make windows
#       refuses; a configure that failed for lack of them poisons nothing:
#       with the tools back, make windows gives a clean build's bytes.
#   parallel-make-reproducible-packages   make package in a clone (a copy
#       committed to a git repository of its own, in a folder whose path holds
#       a space) writes the source tarball; reprotest builds that tarball
#       unpacked, without .git, with make -j4 all run package, under umask 077
#       and the variations of its environment, build path, kernel, ASLR, CPU
#       count, domain and host names, home, locales, exec path and time zone,
#       and diffoscope finds it gives the clone's .debs, both Windows zips
#       (x64 and ARM64, each where its tools are here) and exes, and the same
#       release but for the tarball, which it leaves out and says why;
#       assembled again from those packages with the clone's tarball, the same
#       release whole, its SHA256SUMS and bill of materials (serial number
#       too) byte for byte; any difference is printed as diffoscope's report.
#       The tarball is the same made twice under two umasks and time zones;
#       the release checks out, every link of its documents resolves in each
#       artifact and every size the documents write is the file's; a dirty
#       clone leaves the tarball out.
#   version-from-changelog   configure takes the version from docs/changelog's
#       newest entry, refuses one project() cannot hold, and follows a new entry.
set -u

case_name=$1
source_dir=$2
cmake=$3
tools=(CMAKE="$cmake" CTEST="$(dirname "$cmake")/ctest")
source "$(dirname "$0")/../common.sh"
# project.py PROJECT-JSON FACT...: a fact of a tree's project.json.
project_fact() { /usr/bin/python3 "$(dirname "$0")/../../release/project.py" "$@"; }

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

# Whether each Windows build can be made here, as the Makefile's probe of its toolchain file says.
windows_tools_here() {
    make -s -C "$source_dir" "${tools[@]}" windows-tools >/dev/null 2>&1
}

windows_arm64_tools_here() {
    make -s -C "$source_dir" "${tools[@]}" windows-arm64-tools >/dev/null 2>&1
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
    # time unlike the changelog's, so that a release dated by its commit would
    # differ, in a folder whose path holds a space, as a user's might.
    clone="$work/a clone"
    copy_sources "$clone"
    git_here() { git -C "$clone" -c user.name=randexit -c user.email=maintainers@randexit.invalid \
        -c commit.gpgsign=false -c core.hooksPath=/dev/null "$@" >>"$work/git.log" 2>&1; }
    git_here init -q && git_here add -A && GIT_COMMITTER_DATE=@1797600001 GIT_AUTHOR_DATE=@1797600001 git_here commit -q -m sources ||
        fail "a clone of the sources: $(cat "$work/git.log")"
    (umask 022 && export TZ=UTC && make -C "$clone" "${tools[@]}" package) >"$work/clone.log" 2>&1 ||
        { tail -40 "$work/clone.log"; fail "make package in a clone"; }
    version=$(project_fact "$clone/build/native/project.json" version)
    tarball=$clone/build/release/randexit-$version.tar.gz
    [[ -f $tarball ]] || fail "make package in a clone wrote no $(basename "$tarball"): $(grep 'release:' "$work/clone.log")"
    # The tarball is a function of the commit: made again under another umask and time zone, the same bytes.
    (umask 077 && TZ=Pacific/Auckland "$source_dir/release/source_tarball.sh" "$clone" "randexit-$version" "$work/again.tar.gz") ||
        flag "source_tarball.sh a second time"
    cmp -s "$tarball" "$work/again.tar.gz" || flag "the source tarball differs when made again under umask 077 in another time zone"
    # The tarball unpacked where a distribution or a reviewer would: no .git.
    mkdir -p "$work/from tarball"
    tar -C "$work/from tarball" -xzf "$tarball" || fail "the tarball does not unpack"
    first="$work/from tarball/randexit-$version"
    [[ -f $first/CMakeLists.txt && ! -e $first/.git ]] || fail "the tarball does not hold the sources in randexit-$version/"
    # Each processor's zip whose tools are here was made in the clone.
    zips=()
    windows_tools_here && zips+=("randexit-$version-$(project_fact "$clone/build/native/project.json" --name zip x86_64).zip")
    windows_arm64_tools_here &&
        zips+=("randexit-$version-$(project_fact "$clone/build/native/project.json" --name zip aarch64).zip")
    for zip in "${zips[@]}"; do
        [[ -f $clone/build/release/$zip ]] || flag "$zip is not in the clone's release"
    done
    # reprotest builds the unpacked tarball once, with make -j4 all run
    # package, varying what this machine lets it vary, and diffoscope compares
    # that build with the clone's (its control build, so the release is built
    # twice in all): every .deb, zip and exe, the tarball tree's own release
    # but for the tarball it leaves out, and the release assembled from its
    # packages with the clone's tarball, which must be the clone's release
    # byte for byte, its SHA256SUMS and bill of materials whole. Its umask is
    # 077 rather than reprotest's 0002, the harshest a user may have. (Its
    # folders hold no space: reprotest's protocol with its build splits
    # paths at spaces; the clone's path holds one.) The variations left out
    # need what this machine lacks: time faketime, user_group sudo and other
    # users, fileordering disorderfs over FUSE.
    control=$work/control
    "$(dirname "$0")/release_artifacts.sh" "$clone" "$clone" "$control/source-root/artifacts" ||
        fail "the clone's artifacts"
    compgen -G "$control/source-root/artifacts/packages/native/packages/*.deb" >/dev/null || fail "no package was made"
    artifacts_script=$(cd "$(dirname "$0")" && pwd)/release_artifacts.sh
    printf -v build_command 'umask 077 && make %q %q -j4 all run package >%q 2>&1 && ls build/release >%q && %q . %q artifacts --assemble' \
        "${tools[0]}" "${tools[1]}" "$work/experiment.log" "$work/experiment.release" "$artifacts_script" "$clone"
    mkdir -p "$work/reprotest"
    TMPDIR=$work/reprotest reprotest --store-dir "$work/store" --control-build "$control" \
        --variations=+all,-time,-user_group,-fileordering \
        -c "$build_command" "$first" artifacts >"$work/reprotest.log" 2>&1
    status=$?
    if [[ -s $work/experiment.log ]]; then
        well_formed "$(grep -E '^[0-9]+$' "$work/experiment.log" | tail -n 1)" || flag "make run printed no number"
        # The reason may come a line after: the varied locale is one this
        # machine may lack, and bash warns of it first.
        grep -q "release: randexit-$version.tar.gz left out: " "$work/experiment.log" &&
            grep -q "is not a git clone (an unpacked source tarball, say)" "$work/experiment.log" ||
            flag "make package in the unpacked tarball did not say why it left the tarball out: $(grep 'release:' "$work/experiment.log")"
    fi
    [[ -s $work/experiment.release ]] && grep -qx "randexit-$version.tar.gz" "$work/experiment.release" &&
        flag "make package in the unpacked tarball wrote a tarball"
    if [[ $status != 0 ]] || ! grep -q '^Reproduction successful$' "$work/reprotest.log"; then
        cat "$work/reprotest.log"
        [[ -s $work/experiment.log ]] && tail -40 "$work/experiment.log"
        flag "reprotest: the unpacked tarball's build differs from the clone's (diffoscope's report above), or failed"
    else
        echo "reprotest: $(grep -c . "$work/store/SHA256SUMS") files byte-identical"
    fi
    # The release is readable by all: the clone's modes here, and the
    # tarball tree's, made under umask 077, by diffoscope against them.
    modes=$(grep -v -e '^f 644 ' -e '^d 755 ' "$control/source-root/artifacts/own-release.modes")
    [[ -z $modes ]] || flag "release files not 0644, or folders not 0755: $modes"
    release=$clone/build/release
    (cd "$release" && sha256sum --quiet -c SHA256SUMS) || flag "sha256sum -c SHA256SUMS fails"
    [[ $(awk '{print $2}' "$release/SHA256SUMS" | sort | tr '\n' ' ') == "$(cd "$release" && ls -- *.deb *.zip *.tar.gz *.cdx.json 2>/dev/null | sort | tr '\n' ' ')" ]] ||
        flag "SHA256SUMS does not cover exactly the release's artifacts: $(cat "$release/SHA256SUMS")"
    grep -q " randexit-$version.tar.gz\$" "$release/SHA256SUMS" || flag "SHA256SUMS does not list the source tarball"
    /usr/bin/python3 "$(dirname "$0")/sbom_check.py" "$release" "$clone/build/native/project.json" ||
        flag "the bill of materials, above"
    /usr/bin/python3 "$(dirname "$0")/buildinfo_check.py" "$release" || flag "the .buildinfo, above"
    # What the release's users receive: every relative link of every shipped
    # document resolves inside its artifact, and every size the documents
    # write is the size of the file it names.
    /usr/bin/python3 "$(dirname "$0")/shipped_links.py" "$release"/*.zip "$release"/*.deb "$release"/*.tar.gz ||
        flag "links in the release's documents, above"
    /usr/bin/python3 "$(dirname "$0")/doc_sizes.py" "$clone" || flag "sizes in the documents, above"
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
        project_fact "$1/build/project.json" version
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
