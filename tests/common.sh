# Sourced by the test scripts: a work folder removed at exit, how a check
# fails or skips, and the shape of a composed number.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Stops the test: for a check whose failure makes the rest meaningless.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Records a failed check and goes on with the others; finish reports them.
flag() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends a script whose checks used flag: exit status 1 when any failed.
finish() {
    ((failures == 0)) || exit 1
}

# Skips the test with its reason; CTest counts exit status 77 as skipped.
skip() {
    echo "SKIP: $*"
    exit 77
}

# The emulator that runs the tool where it is built for another processor,
# as a command in words (RANDEXIT_EMULATOR, which CTest sets for a cross
# build's tests); empty where the tool runs natively. Run the tool as
# "${emulator[@]}" "$binary".
read -r -a emulator <<<"${RANDEXIT_EMULATOR:-}"

# Skips the test, with the reason given, where the tool runs under an emulator.
native_only() {
    [[ -z ${RANDEXIT_EMULATOR:-} ]] || skip "under the emulator: $*"
}

# Runs a command with its output captured; leaves status, out and err, and
# the raw streams in $work/out and $work/err.
run() {
    "$@" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

# The Windows name of a Linux path, through Wine's Z: drive.
windows_path() {
    local path
    path=$(realpath "$1")
    printf 'Z:%s' "${path//\//\\}"
}

# Prints "SOURCE FLAGS..." a line for each C or C++ file that the named targets
# were compiled from, as compile_commands.json records it:
#   compile_flags COMPILE-COMMANDS-JSON TARGET...
compile_flags() {
    python3 - "$@" <<'PY'
import json, shlex, sys
targets = [f"/{name}.dir/" for name in sys.argv[2:]]
for entry in json.load(open(sys.argv[1])):
    output = entry.get("output") or entry["command"]
    if any(t in output for t in targets) and entry["file"].endswith((".c", ".cc", ".cpp")):
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        print(entry["file"].rsplit("/", 1)[-1], " ".join(arguments[1:]))
PY
}

# Tells whether the ELF file $1 needs the dynamic loader.
dynamically_linked() {
    readelf -lW "$1" | grep -q ' INTERP '
}

# Tells whether $1 is a number as the tool composes it: 1 to 9 digits, no
# leading zero unless it is 0, and a 9-digit number ends in 100 to 255,
# since only byte 3 can keep a third digit.
well_formed() {
    local n=$1
    [[ $n =~ ^(0|[1-9][0-9]{0,8})$ ]] || return 1
    if ((${#n} == 9)); then
        local tail=$((10#${n:6:3}))
        ((tail >= 100 && tail <= 255)) || return 1
    fi
    return 0
}
