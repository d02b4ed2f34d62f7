#!/usr/bin/env bash
# What one run of the tool does with the system, from outside:
#   audit_linux.sh BINARY OBJECT...   (the tool's own object files)
# The trace shows no file opened (beyond the dynamic loader's, for a dynamic
# build) and exactly one write, to descriptor 1. The environment lives in the
# process's memory, where no trace sees it, so the objects of the tool's own
# code are checked to refer to no environment accessor at all.
set -u

binary=$1
shift
source "$(dirname "$0")/../common.sh"

for object in "$@"; do
    symbols=$(nm -u "$object") || fail "nm cannot read $object"
    accessors=$(awk '{print $NF}' <<<"$symbols" | grep -E '^(getenv|secure_getenv|__libc_secure_getenv|environ|__environ|_environ|setlocale|putenv|setenv|unsetenv|clearenv)$')
    [[ -z $accessors ]] || flag "$(basename "$object") refers to $accessors"
done

native_only "a trace would show the emulator's own system calls, not the tool's"
if ! command -v strace >/dev/null; then
    skip "strace is not installed, so the run is not traced"
fi

run strace -f -qq -o "$work/trace" "$binary"
((status == 0)) || flag "exit status $status"
[[ -s $work/err ]] && flag "wrote to standard error: $err"

opens=$(grep -E '^[0-9]+ +(open|openat|openat2|creat|name_to_handle_at|open_by_handle_at)\(' "$work/trace")
if dynamically_linked "$binary"; then
    # The dynamic loader opens its cache and the shared libraries it maps.
    opens=$(grep -vE '"(/etc/ld\.so\.cache|[^"]*/lib[^"]*\.so[^"]*)"' <<<"$opens")
fi
[[ -z $opens ]] || flag "files opened: $opens"

writes=$(grep -E '^[0-9]+ +(write|writev|pwrite64|pwritev|pwritev2|sendfile|sendmsg|sendto)\(' "$work/trace")
[[ $(grep -c . <<<"$writes") == 1 && $writes =~ ^[0-9]+\ +write\(1,\ \"[0-9]+\\n\",\ [0-9]+\)\ +=\ [0-9]+$ ]] ||
    flag "want exactly one write, of the number to fd 1: $writes"

finish
echo "ok: no file opened, no environment accessor in the tool's code, one write to fd 1 ($writes)"
