#!/usr/bin/env bash
# Makes, once per machine, what runs Windows ARM64 programs here: Debian's
# arm64 Wine unpacked into a folder of its own (never installed: its packages
# would replace the amd64 Wine) and a Wine prefix made by it, both under
#   ${RANDEXIT_WINE_ARM64_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/randexit/wine-arm64}/KEY
# and shared by every build tree. KEY is taken from the package versions and
# this file, so a Debian update or a change here makes a fresh one beside the
# old. Prints the prefix, which tests/windows/wine-arm64-run.sh takes first.
# With --check, only says what it would need and is missing, one line each on
# standard error, and exits 1 when anything is, 0 when nothing is.
#
# This machine has no binfmt_misc, so an aarch64 program that Wine starts
# itself (its loader again, the wineserver) cannot be executed by the kernel.
# Wine execs "<loader>-preloader" first when that file exists, and starts the
# wineserver found beside the loader: both are our scripts here, each running
# the real program under qemu-user, so every Wine process comes back to qemu.
set -euo pipefail

me=wine-arm64-setup.sh
missing=()
command -v qemu-aarch64-static >/dev/null || missing+=("qemu-aarch64-static (Debian package qemu-user-static) is not installed")
# Read whole first: dpkg writes a line at a time, and a grep -q that stops at
# the first match would end it with SIGPIPE, which pipefail counts as failure.
grep -qx arm64 <<<"$(dpkg --print-foreign-architectures)" ||
    missing+=("arm64 is not a foreign architecture of dpkg: dpkg --add-architecture arm64 && apt-get update")
if ((${#missing[@]} > 0)); then
    printf "$me: %s\n" "${missing[@]}" >&2
    exit 1
fi
[[ ${1:-} != --check ]] || exit 0

# The packages wine64:arm64 needs, as apt resolves them for an empty arm64
# system, with their versions: "name:architecture=version", one a line. The
# system's own dpkg state and apt caches are neither read nor written.
resolve() {
    : >"$1/empty-status"
    apt-get -s -q -o Dir::State::status="$1/empty-status" -o APT::Architecture=arm64 \
        -o APT::Architectures::=arm64 -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
        --no-install-recommends install wine64 >"$1/resolve.log" 2>&1 ||
        { cat "$1/resolve.log" >&2; return 1; }
    sed -nE 's/^Inst ([^ ]+) \(([^ ]+) .*\[([a-z0-9]+)\]\).*/\1:\3=\2/p' "$1/resolve.log" | LC_ALL=C sort
}

root=${RANDEXIT_WINE_ARM64_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/randexit/wine-arm64}
mkdir -p "$root"
scratch=$(mktemp -d "$root/.resolve.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
resolve "$scratch" >"$scratch/packages" ||
    { echo "$me: apt cannot resolve wine64:arm64; apt-get update may be needed" >&2; exit 1; }
grep -q '^wine64:arm64=' "$scratch/packages" ||
    { echo "$me: apt knows no wine64:arm64; apt-get update may be needed" >&2; exit 1; }
key=$( (cat "$scratch/packages" "${BASH_SOURCE[0]}") | sha256sum | cut -c1-16)
dir=$root/$key
prefix=$dir/prefix

# Quoted for sh, for the paths written into the scripts below.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# Two callers at once: one makes it while the other waits, then finds it ready.
exec 9>"$root/$key.lock"
flock 9
if [[ ! -f $prefix/.ready ]]; then
    # What a caller that died half-way left is made again from nothing.
    rm -rf "$dir"
    mkdir -p "$dir/debs" "$dir/sysroot" "$dir/bin"
    cp "$scratch/packages" "$dir/packages"
    echo "$me: fetching $(wc -l <"$dir/packages") arm64 packages into $dir" >&2
    mapfile -t packages <"$dir/packages"
    # Fetched as the caller: as root, apt would try to fetch as _apt, who cannot write here.
    (cd "$dir/debs" && apt-get download -q -o APT::Sandbox::User="$(id -un)" "${packages[@]}" >"$dir/download.log" 2>&1) ||
        { cat "$dir/download.log" >&2; echo "$me: apt-get download failed" >&2; exit 1; }
    for deb in "$dir"/debs/*.deb; do
        dpkg-deb -x "$deb" "$dir/sysroot"
    done
    rm -rf "$dir/debs" "$dir"/sysroot/usr/share/{doc,man,locale}

    sysroot=$dir/sysroot
    # qemu's -L would look every absolute path up in the sysroot first, "/"
    # too; Wine, finding no drive for that "/", would start every program in
    # C:\windows instead of the folder it was started from. So qemu runs the
    # sysroot's dynamic loader itself, told where the libraries are, and the
    # guest sees the host's files as they are. The loader is copied beside
    # Wine's: Wine finds its own files from /proc/self/exe, which names it.
    cp "$sysroot/lib/aarch64-linux-gnu/ld-linux-aarch64.so.1" "$sysroot/usr/lib/wine/"
    run=$(printf '%s %s --inhibit-cache --library-path %s' "$(quote "$(command -v qemu-aarch64-static)")" \
        "$(quote "$sysroot/usr/lib/wine/ld-linux-aarch64.so.1")" \
        "$(quote "$sysroot/lib/aarch64-linux-gnu:$sysroot/usr/lib/aarch64-linux-gnu")")
    hop() {
        printf '#!/bin/sh\n# Runs the aarch64 %s under qemu-user (see tests/windows/wine-arm64-setup.sh).\nexec %s %s\n' \
            "$1" "$run" "$2" >"$3"
        chmod +x "$3"
    }
    # Wine re-executes its loader, for itself and for every Windows process
    # it starts, as "<loader>-preloader <loader> ARGUMENT...".
    hop "Wine loader" '"$@"' "$sysroot/usr/lib/wine/wine64-preloader"
    # Debian's wineserver script here would start the host's amd64 server,
    # which refuses ARM64 clients. Debian's script passes -p0; so does this.
    hop wineserver "$(quote "$sysroot/usr/lib/wine/wineserver64") -p0 \"\$@\"" "$sysroot/usr/lib/wine/wineserver"
    # For callers that run "wineserver" from PATH, as tests/windows/wine_server.sh does.
    ln -s ../sysroot/usr/lib/wine/wineserver "$dir/bin/wineserver"

    echo "$me: making the Wine prefix $prefix" >&2
    # Mono and Gecko are not needed, and without a display their installers
    # would only stall. Output goes to a file: Wine's service processes keep
    # a pipe open long after wineboot has ended.
    WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        "$sysroot/usr/lib/wine/wine64-preloader" "$sysroot/usr/lib/wine/wine64" wineboot --init \
        </dev/null >"$dir/wineboot.log" 2>&1 ||
        { cat "$dir/wineboot.log" >&2; echo "$me: wineboot --init failed" >&2; exit 1; }
    WINEPREFIX=$prefix "$sysroot/usr/lib/wine/wineserver" -w
    touch "$prefix/.ready"
fi
echo "$prefix"
