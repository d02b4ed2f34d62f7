#!/usr/bin/env bash
# What one run of the tool does with the system, from outside:
#   audit_posix.sh BINARY OBJECT...
# The trace shows no file opened (beyond the dynamic loader's, for a dynamic
# build) and exactly one write, to descriptor 1. The environment lives in the
# process's memory, where no trace sees it, so the objects of the tool's own
# code are checked to refer to no environment accessor at all.
set -u

binary=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for object in "$@"; do
    accessors=$(nm -u "$object" | awk '{print $NF}' | grep -E '^(getenv|secure_getenv|__libc_secure_getenv|environ|__environ|_environ|setlocale|putenv|setenv|unsetenv|clearenv)$')
    [[ -z $accessors ]] || fail "$(basename "$object") refers to $accessors"
done

if ! command -v strace >/dev/null; then
    echo "SKIP: strace is not installed, so the run is not traced"
    exit 77
fi

strace -f -qq -o "$work/trace" "$binary" >"$work/out" 2>"$work/err"
status=$?
((status == 0)) || fail "exit status $status"
[[ -s $work/err ]] && fail "wrote to standard error: $(cat "$work/err")"

opens=$(grep -E '^[0-9]+ +(open|openat|openat2|creat|name_to_handle_at|open_by_handle_at)\(' "$work/trace")
if readelf -lW "$binary" | grep -q ' INTERP '; then
    # The dynamic loader opens its cache and the shared libraries it maps.
    opens=$(grep -vE '"(/etc/ld\.so\.cache|[^"]*/lib[^"]*\.so[^"]*)"' <<<"$opens")
fi
[[ -z $opens ]] || fail "files opened: $opens"

writes=$(grep -E '^[0-9]+ +(write|writev|pwrite64|pwritev|pwritev2|sendfile|sendmsg|sendto)\(' "$work/trace")
[[ $(grep -c . <<<"$writes") == 1 && $writes =~ ^[0-9]+\ +write\(1,\ \"[0-9]+\\n\",\ [0-9]+\)\ +=\ [0-9]+$ ]] ||
    fail "want exactly one write, of the number to fd 1: $writes"

((failures == 0)) || exit 1
echo "ok: no file opened, no environment accessor in the tool's code, one write to fd 1 ($writes)"
