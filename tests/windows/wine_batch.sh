# Sourced by the Windows test scripts after common.sh: running batch files
# under Wine's cmd.exe, as a user's script runs them. Needs wine_run
# (tests/windows/wine-run.sh) and prefix (the build tree's Wine prefix) set.

# The tests' own batch files, copied to the work folder, whose path holds no
# space: see batch.
wine_batch_dir=$work/batch-files
mkdir -p "$wine_batch_dir"
cp "$(dirname "${BASH_SOURCE[0]}")"/status.bat "$(dirname "${BASH_SOURCE[0]}")"/draws.bat "$wine_batch_dir/"

# Runs a batch file under Wine's cmd.exe; its output, without CRs, is left in
# "out" and cmd's status, the batch file's own, in "batch_status". The batch
# file's path must hold no space: Wine then passes it unquoted, and cmd /c
# strips no quotes of the arguments after it. ("call" would keep them, but
# Wine 8's cmd then ends with 1 whatever status the batch file gave.)
batch() {
    [[ $1 != *' '* ]] || fail "batch: a batch file whose path holds a space loses its status: $1"
    "$wine_run" "$prefix" cmd /c "$@" >"$work/batch.out" 2>"$work/batch.err"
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
