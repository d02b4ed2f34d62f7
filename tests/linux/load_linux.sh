#!/usr/bin/env bash
# 1,000 runs of the tool, 16 at a time: every run exits 0 with one
# well-formed number: load_linux.sh BINARY
set -u

binary=$1
source "$(dirname "$0")/../common.sh"
runs=1000

seq "$runs" | xargs -P 16 -I{} sh -c 'i=$1 dir=$2; shift 2; "$@" >"$dir/$i.out" 2>"$dir/$i.err"; echo $? >"$dir/$i.status"' \
    _ {} "$work" "${emulator[@]}" "$binary"

bad=0
for ((i = 1; i <= runs; i++)); do
    status=$(cat "$work/$i.status" 2>/dev/null)
    out=$(cat "$work/$i.out" 2>/dev/null)
    if [[ $status != 0 || -s $work/$i.err ]] || ! well_formed "$out"; then
        echo "run $i: status '$status', output '$out', stderr '$(cat "$work/$i.err" 2>/dev/null)'" >&2
        bad=$((bad + 1))
    fi
done
((bad == 0)) || fail "$bad of $runs runs were not a clean number"
echo "ok: $runs runs, 16 at a time, all exit 0 with a well-formed number"
