#!/bin/sh
# Runs a Windows program under Wine in a prefix of the build tree's own,
# making that prefix on first use: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# Every Wine process runs without address randomization (setarch -R, which
# its children inherit). Debian's Wine has no preloader, so nothing reserves
# the address of Windows' shared user data, 0x7ffe0000, before the kernel
# places the process's heap at a random page in the gigabyte above wine64, a
# program linked at 0x7d000000; now and then the heap lands on that address,
# and the start fails ("failed to map the shared user data"), which cmd
# reports as 9009. Wine places the Windows images itself either way.
set -eu
prefix=$1
shift
# Wine reports nothing, unless a test that reads its reports sets RANDEXIT_WINEDEBUG.
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG="${RANDEXIT_WINEDEBUG:--all}"
if ! setarch -R true 2>/dev/null; then
    echo "wine-run.sh: address randomization cannot be turned off here (personality(ADDR_NO_RANDOMIZE) is refused, as some container profiles do), and Wine does not start reliably without that" >&2
    exit 125
fi
if [ ! -f "$prefix/.ready" ]; then
    mkdir -p "$prefix"
    # Tests start in parallel; one of them makes the prefix while the others wait.
    (
        flock 9
        if [ ! -f "$prefix/.ready" ]; then
            # Mono and Gecko are not needed, and without a display their
            # installers would only stall.
            WINEDLLOVERRIDES="mscoree,mshtml=" setarch -R wineboot --init >/dev/null 2>&1
            wineserver -w
            touch "$prefix/.ready"
        fi
    ) 9>"$prefix/.lock"
fi
exec setarch -R wine "$@"
