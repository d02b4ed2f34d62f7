#!/usr/bin/env bash
# The build as a new user meets it, in copies of the source tree:
#   build_checks.sh CASE SOURCE-DIR CMAKE
# CMAKE is the cmake that configured this tree; ctest is its sibling, and
# make is told to use both.
#   failed-configure-starts-afresh   without the cross tools make windows
#       refuses; a configure that failed for lack of them poisons nothing:
#       with the tools back, make windows gives a clean build's bytes.
#   parallel-make-reproducible-packages   make -j4 all run package in a folder
#       whose path holds a space, under umask 077 and another time zone,
#       gives the same release (.deb, zip, SHA256SUMS, bill of materials) as
#       make package in a plain copy, and the release checks out.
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
    first="$work/first copy"
    copy_sources "$first"
    copy_sources "$work/second"
    (umask 077 && export TZ=Pacific/Auckland && make -C "$first" "${tools[@]}" -j4 all run package) >"$work/first.log" 2>&1 ||
        { tail -40 "$work/first.log"; fail "make -j4 all run package in a path with a space, under umask 077"; }
    well_formed "$(grep -E '^[0-9]+$' "$work/first.log" | tail -n 1)" || fail "make run printed no number"
    (umask 022 && export TZ=UTC && make -C "$work/second" "${tools[@]}" package) >"$work/second.log" 2>&1 ||
        { tail -40 "$work/second.log"; fail "make package"; }
    compared=0
    for package in "$work/second"/build/*/packages/*.deb "$work/second"/build/*/packages/*.zip \
        "$work/second"/build/release/*; do
        [[ -f $package ]] || continue
        twin=$first/${package#"$work/second/"}
        [[ -f $twin ]] || { flag "no $(basename "$package") from the parallel build"; continue; }
        cmp -s "$package" "$twin" || flag "$(basename "$package") differs between the two copies"
        compared=$((compared + 1))
    done
    ((compared > 0)) || fail "no package was made"
    echo "$compared files byte-identical"
    # Made under umask 077, the release is still readable by all.
    modes=$(find "$first/build/release" -type f ! -perm 0644 -printf '%m %P\n')
    [[ -z $modes ]] || flag "release files not 0644 under umask 077: $modes"
    release=$work/second/build/release
    (cd "$release" && sha256sum --quiet -c SHA256SUMS) || flag "sha256sum -c SHA256SUMS fails"
    [[ $(awk '{print $2}' "$release/SHA256SUMS" | sort | tr '\n' ' ') == "$(cd "$release" && ls -- *.deb *.zip *.cdx.json 2>/dev/null | sort | tr '\n' ' ')" ]] ||
        flag "SHA256SUMS does not cover exactly the release's artifacts: $(cat "$release/SHA256SUMS")"
    /usr/bin/python3 "$(dirname "$0")/../packaging/sbom_check.py" "$release" || flag "the bill of materials, above"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
finish
echo "ok: $case_name"
