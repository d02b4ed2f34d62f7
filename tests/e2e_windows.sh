#!/usr/bin/env bash
# End-to-end cases of randexit.exe, driven from batch files through Wine's
# cmd.exe as a user's script drives it:
#   e2e_windows.sh EXE CASE WINE-RUN PREFIX
set -u

exe=$1
case_name=$2
wine_run=$3
prefix=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/common.sh"

# The Windows name of a Linux path, through Wine's Z: drive.
windows_path() {
    local path
    path=$(realpath "$1")
    printf 'Z:%s' "${path//\//\\}"
}

# Runs a batch file under Wine's cmd.exe; its output, without CRs, is left in "out".
batch() {
    "$wine_run" "$prefix" cmd /c "$@" >"$work/batch.out" 2>"$work/batch.err"
    batch_status=$?
    out=$(tr -d '\r' <"$work/batch.out")
}

# Checks COUNT statuses in "out": all well-formed numbers, and nothing written.
check_draws() {
    local count=$1 lines seen
    ((batch_status == 0)) || fail "cmd exited $batch_status: $(cat "$work/batch.err")"
    mapfile -t lines <<<"$out"
    ((${#lines[@]} == count)) || fail "want $count statuses, got ${#lines[@]}: $out"
    declare -A seen=()
    for status in "${lines[@]}"; do
        well_formed "$status" || fail "malformed %ERRORLEVEL% '$status'"
        seen[$status]=1
    done
    # Repeats among this many draws from about 2^27 values are rare; at least
    # 90% distinct fails by chance with odds below 1e-20.
    ((${#seen[@]} * 10 >= count * 9)) || fail "only ${#seen[@]} distinct numbers in $count runs"
    [[ ! -s $work/stdout.txt ]] || fail "wrote to standard output: $(head -c 200 "$work/stdout.txt")"
    [[ ! -s $work/stderr.txt ]] || fail "wrote to standard error: $(head -c 200 "$work/stderr.txt")"
}

: >"$work/stdout.txt"
: >"$work/stderr.txt"
exe_w=$(windows_path "$exe")
case $case_name in
errorlevel-carries-numbers)
    batch "$(windows_path "$here/windows/draws.bat")" "$exe_w" 100 \
        "$(windows_path "$work/stdout.txt")" "$(windows_path "$work/stderr.txt")"
    check_draws 100
    ;;
ignores-arguments)
    batch "$(windows_path "$here/windows/draws.bat")" "$exe_w" 10 \
        "$(windows_path "$work/stdout.txt")" "$(windows_path "$work/stderr.txt")" /? --help 42
    check_draws 10
    ;;
provider-disabled)
    # Without Wine's RSA provider CryptAcquireContextW fails: a real fault
    # from outside the process.
    WINEDLLOVERRIDES=rsaenh=d batch "$(windows_path "$here/windows/failure.bat")" "$exe_w"
    ((batch_status == 0)) || fail "cmd exited $batch_status"
    [[ $out == $'status -1\nfailed' ]] || fail "want status -1 and 'failed', got: $out"
    batch "$(windows_path "$here/windows/failure.bat")" "$exe_w"
    [[ $out =~ ^status\ [0-9]+$'\n'number$ ]] || fail "with the provider: $out"
    ;;
readme-examples)
    # The README's batch files, run from a folder that holds randexit.exe.
    cp "$exe" "$here/../examples/take-number.bat" "$here/../examples/loop.bat" "$work/"
    cd "$work" || fail "no work folder"
    batch take-number.bat
    ((batch_status == 0)) || fail "take-number.bat exited $batch_status"
    [[ $out =~ ^Your\ number\ is\ ([0-9]+)$ ]] && well_formed "${BASH_REMATCH[1]}" || fail "take-number.bat: $out"
    WINEDLLOVERRIDES=rsaenh=d batch take-number.bat
    ((batch_status == 1)) || fail "take-number.bat without a provider exited $batch_status"
    [[ -z $out ]] || fail "take-number.bat without a provider printed: $out"
    grep -q '^randexit: no random number' "$work/batch.err" || fail "no message: $(cat "$work/batch.err")"
    batch loop.bat
    ((batch_status == 0)) || fail "loop.bat exited $batch_status"
    mapfile -t lines <<<"$out"
    ((${#lines[@]} == 10)) || fail "loop.bat printed ${#lines[@]} lines: $out"
    for n in "${lines[@]}"; do
        well_formed "$n" || fail "loop.bat printed '$n'"
    done
    ;;
stack-overrun)
    # The protector ends an overrun with STATUS_STACK_BUFFER_OVERRUN (0xC0000409),
    # negative as a status, and writes nothing.
    smash=$(dirname "$exe")/tests/stack_smash.exe
    batch "$(windows_path "$here/windows/stack_smash.bat")" "$(windows_path "$smash")"
    [[ $out == $'status -1073740791\nnegative' ]] || fail "want status -1073740791, got: $out"
    [[ ! -s $work/batch.err ]] || fail "wrote to standard error: $(cat "$work/batch.err")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
