#!/usr/bin/env bash
# The Windows suite's Wine, set up once for all its tests and taken down after
# them (a CTest fixture): wine_server.sh start|stop WINE-RUN PREFIX [SHARED-PREFIX]
#   start  makes the prefix if it is new, or afresh as a copy of SHARED-PREFIX,
#          the prefix made once per machine (tests/windows/wine-arm64-setup.sh), so
#          that each suite has a wineserver and a registry of its own; starts
#          a persistent wineserver and
#          Wine's own system processes (services, winedevice, explorer), all
#          with their standard streams on /dev/null: a process that inherits a
#          test's output pipe keeps CTest waiting on that test until it ends;
#   stop   ends the server and everything it runs.
set -u

action=$1
wine_run=$2
prefix=$3
shared_prefix=${4:-}
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all

case $action in
start)
    if [[ -n $shared_prefix ]]; then
        # The copy's server, should a suite that was cut short have left one.
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        rm -rf "$prefix"
        mkdir -p "$(dirname "$prefix")"
        cp -a --reflink=auto "$shared_prefix" "$prefix" ||
            { echo "FAIL: cannot copy $shared_prefix to $prefix" >&2; exit 1; }
        # tests/windows/wine-arm64-run.sh runs the Wine found beside its prefix.
        ln -sfn "$(realpath "$(dirname "$shared_prefix")/sysroot")" "$(dirname "$prefix")/sysroot"
    fi
    # wine-run.sh makes the prefix on first use.
    : >"$prefix.start.log"
    if [[ ! -f $prefix/.ready ]]; then
        "$wine_run" "$prefix" cmd /c exit 0 </dev/null >>"$prefix.start.log" 2>&1 ||
            { cat "$prefix.start.log"; echo "FAIL: Wine cannot make the prefix $prefix" >&2; exit 1; }
    fi
    # The server that made the prefix, or listed the unit tests, lingers a
    # few seconds after its last client, and a second one cannot start
    # meanwhile: wait for it, and try again until it has gone.
    for _ in {1..50}; do
        wineserver -w 2>>"$prefix.start.log"
        wineserver -p </dev/null >>"$prefix.start.log" 2>&1 && started=1 && break
        sleep 0.2
    done
    [[ -n ${started:-} ]] || { cat "$prefix.start.log"; echo "FAIL: wineserver -p did not start" >&2; exit 1; }
    "$wine_run" "$prefix" cmd /c exit 0 </dev/null >"$prefix.start.log" 2>&1 ||
        { cat "$prefix.start.log"; echo "FAIL: Wine cannot run cmd under the persistent server" >&2; exit 1; }
    echo "ok: $prefix ready, its wineserver and system processes running"
    ;;
stop)
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    echo "ok: the wineserver of $prefix stopped"
    ;;
*)
    echo "FAIL: unknown action $action" >&2
    exit 1
    ;;
esac
