#!/usr/bin/env bash
# End-to-end cases of the Linux tool: e2e_linux.sh BINARY CASE [ARG...]
set -u

binary=$1
case_name=$2
shift 2
source "$(dirname "$0")/../common.sh"

case $case_name in
output-format)
    run "${emulator[@]}" "$binary"
    ((status == 0)) || fail "exit status $status"
    [[ $(od -An -c "$work/out" | tr -d ' ') =~ ^[0-9]+\\n$ ]] || fail "output is not digits and one newline: $(od -c "$work/out")"
    well_formed "$out" || fail "malformed number '$out'"
    ;;
quiet-stderr)
    run "${emulator[@]}" "$binary"
    ((status == 0)) || fail "exit status $status"
    [[ -z $err ]] || fail "standard error not empty: $err"
    ;;
ignores-arguments-and-environment)
    for prefix in "" "env -i" "env -i LANG=xx_XX.UTF-8 LC_ALL=xx_XX"; do
        # shellcheck disable=SC2086 # the prefix is meant to split into words
        run $prefix "${emulator[@]}" "$binary" --help -v 42 "" "$(printf 'a\tb')"
        ((status == 0)) || fail "[$prefix] exit status $status"
        well_formed "$out" || fail "[$prefix] malformed number '$out'"
        [[ -z $err ]] || fail "[$prefix] standard error not empty: $err"
    done
    ;;
dev-full)
    [[ -c /dev/full ]] || skip "no /dev/full on this system"
    "${emulator[@]}" "$binary" >/dev/full 2>"$work/err"
    status=$?
    err=$(cat "$work/err")
    ((status == 1)) || fail "exit status $status, want 1"
    [[ $err =~ ^randexit:\ cannot\ write.*$ ]] || fail "message '$err'"
    (($(wc -l <"$work/err") == 1)) || fail "want one line on standard error: $err"
    ;;
closed-stdout)
    "${emulator[@]}" "$binary" >&- 2>"$work/err"
    status=$?
    err=$(cat "$work/err")
    ((status == 1)) || fail "exit status $status, want 1"
    [[ $err =~ ^randexit:\ cannot\ write ]] || fail "message '$err'"
    ;;
closed-pipe)
    # A reader that has gone: the write raises SIGPIPE, which ends the tool as
    # it ends coreutils' tools, status 141 in a shell, with nothing written.
    python=$(command -v python3) || skip "python3 is not installed"
    "$python" - "${emulator[@]}" "$binary" <<'PY' || fail "see above"
import os, signal, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
# Python ignores SIGPIPE itself; the child gets the default action back.
run = subprocess.run(sys.argv[1:], stdout=write_end, stderr=subprocess.PIPE)
if run.returncode != -signal.SIGPIPE or run.stderr:
    print(f"FAIL: want death by SIGPIPE and no message, got {run.returncode} and {run.stderr!r}", file=sys.stderr)
    sys.exit(1)
PY
    ;;
ld-preload-ignored)
    # ld-preload-ignored PRELOAD CONTROL: a library in LD_PRELOAD whose
    # getrandom gives 42, 0, 0, 0: CONTROL, the tool's code linked
    # dynamically with glibc, falls to it and prints 42000000; the tool,
    # statically linked, has no loader to read the variable and draws.
    # Under qemu-user the variable reaches the emulated loader, and the
    # emulator, statically linked, has no loader of its own to read it.
    # LD_PRELOAD splits its list at spaces, so the library is given from the
    # work folder, whatever the build tree's path holds.
    cp "$1" "$work/preload.so" || fail "cannot copy $1"
    preload=$work/preload.so control=$2
    run env LD_PRELOAD="$preload" "${emulator[@]}" "$control"
    [[ $status == 0 && $out == 42000000 ]] || fail "control: status $status, output '$out', $err; the plant proves nothing"
    run env LD_PRELOAD="$preload" "${emulator[@]}" "$binary"
    ((status == 0)) || fail "exit status $status, stderr: $err"
    well_formed "$out" || fail "malformed number '$out'"
    # A draw of 42000000 has odds of 2^-32.
    [[ $out != 42000000 ]] || fail "the tool ran the preloaded getrandom"
    [[ -z $err ]] || fail "standard error: $err"
    ;;
shape-of-200-runs)
    declare -A seen=()
    for ((i = 0; i < 200; i++)); do
        run "${emulator[@]}" "$binary"
        ((status == 0)) || fail "run $i: exit status $status"
        well_formed "$out" || fail "run $i: malformed number '$out'"
        seen[$out]=1
    done
    # The composition is not uniform: the sum of the squares of its
    # probabilities is 1.03e-7, as if it drew from 2^23.2 equally likely
    # values. 200 draws repeat one another with odds near 2.0e-3; fewer than
    # 190 distinct values has odds below 1e-30.
    ((${#seen[@]} >= 190)) || fail "only ${#seen[@]} distinct numbers in 200 runs"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
