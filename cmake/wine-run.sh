#!/bin/sh
# Runs a Windows program under Wine in a prefix of the build tree's own,
# making that prefix on first use: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
if [ ! -f "$prefix/.ready" ]; then
    mkdir -p "$prefix"
    # Tests start in parallel; one of them makes the prefix while the others wait.
    (
        flock 9
        if [ ! -f "$prefix/.ready" ]; then
            # Mono and Gecko are not needed, and without a display their
            # installers would only stall.
            WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
            wineserver -w
            touch "$prefix/.ready"
        fi
    ) 9>"$prefix/.lock"
fi
exec wine "$@"
