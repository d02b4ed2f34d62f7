# Sourced by the Windows test scripts after common.sh: running batch files
# under Wine's cmd.exe, as a user's script runs them. Needs wine_run
# (cmake/wine-run.sh) and prefix (the build tree's Wine prefix) set.

wine_batch_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs a batch file under Wine's cmd.exe; its output, without CRs, is left in
# "out" and cmd's status in "batch_status". "call" keeps cmd /c from
# stripping the quotes of a first argument that holds a space.
batch() {
    "$wine_run" "$prefix" cmd /c call "$@" >"$work/batch.out" 2>"$work/batch.err"
    batch_status=$?
    out=$(tr -d '\r' <"$work/batch.out")
}

# Runs EXE [ARGUMENT...] once through status.bat; leaves its %ERRORLEVEL% in
# "status", and fails unless "if %ERRORLEVEL% LSS 0" judged it rightly.
status_of() {
    batch "$(windows_path "$wine_batch_dir/status.bat")" "$@"
    ((batch_status == 0)) || fail "cmd exited $batch_status: $(cat "$work/batch.err")"
    [[ $out =~ ^status\ (-?[0-9]+)$'\n'(negative|not-negative)$ ]] || fail "status.bat printed: $out"
    status=${BASH_REMATCH[1]}
    local sign=not-negative
    ((status < 0)) && sign=negative
    [[ ${BASH_REMATCH[2]} == "$sign" ]] || fail "if %ERRORLEVEL% LSS 0 misjudged $status: $out"
}
