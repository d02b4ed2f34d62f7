#!/bin/sh
# Runs a Windows ARM64 program, or arm64 Wine's own cmd.exe, under Debian's
# arm64 Wine in qemu-user, in the prefix that tests/windows/wine-arm64-setup.sh made
# and printed: wine-arm64-run.sh PREFIX PROGRAM [ARGUMENT...], as
# tests/windows/wine-run.sh runs x64 programs.
#
# There is no binfmt_misc here, so nothing aarch64 can be executed directly:
# qemu-user runs the loader, and the scripts that the setup put beside it
# bring Wine's re-executions, its child processes and its wineserver back to
# qemu. A wineserver that this starts, and Wine's service processes, outlive
# the program and keep its standard streams open: send them to files, not to
# a pipe that a caller reads to the end.
#
# Unlike tests/windows/wine-run.sh, this needs no setarch -R: the kernel places none
# of the guest's memory. qemu lays out the guest's address space itself, the
# same way on every run, address randomization or not.
set -eu
prefix=$1
shift
sysroot=$(dirname "$prefix")/sysroot
if [ ! -f "$prefix/.ready" ] || [ ! -x "$sysroot/usr/lib/wine/wine64-preloader" ]; then
    echo "wine-arm64-run.sh: $prefix is not a prefix that tests/windows/wine-arm64-setup.sh made (run that first; it prints the prefix)" >&2
    exit 125
fi
# Wine reports nothing, unless a test that reads its reports sets RANDEXIT_WINEDEBUG.
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG="${RANDEXIT_WINEDEBUG:--all}"
exec "$sysroot/usr/lib/wine/wine64-preloader" "$sysroot/usr/lib/wine/wine64" "$@"
