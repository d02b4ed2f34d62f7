#!/usr/bin/env bash
# Faults injected into the real tool from outside with strace, each with its
# expected outcome: faults_posix.sh BINARY CASE
set -u

binary=$1
case_name=$2
source "$(dirname "$0")/common.sh"

command -v strace >/dev/null || skip "strace is not installed"

# Runs the tool under strace with the given options; leaves status, out, err
# and the trace in $work/trace.
traced() {
    run strace -f -qq -o "$work/trace" "$@" "$binary"
}

expect_number() {
    ((status == 0)) || fail "exit status $status, stderr: $err"
    well_formed "$out" || fail "output '$out'"
    [[ -z $err ]] || fail "stderr: $err"
}

expect_clean_failure() {
    ((status == 1)) || fail "exit status $status, want 1"
    [[ -z $out ]] || fail "standard output not empty: $out"
    (($(wc -l <"$work/err") == 1)) || fail "want one line on standard error: $err"
    [[ $err =~ ^randexit:\  ]] || fail "message: $err"
}

case $case_name in
eintr-on-first-getrandom)
    traced -e trace=getrandom -e inject=getrandom:error=EINTR:when=1
    grep -q 'getrandom(.*= -1 EINTR .*(INJECTED)' "$work/trace" || fail "no EINTR injected: $(cat "$work/trace")"
    expect_number
    ;;
enosys-on-every-getrandom)
    traced -e trace=getrandom,open,openat -e inject=getrandom:error=ENOSYS
    grep -q 'openat(.*"/dev/urandom", O_RDONLY|O_NOCTTY|O_CLOEXEC) = [0-9]' "$work/trace" ||
        fail "/dev/urandom not opened: $(cat "$work/trace")"
    expect_number
    ;;
enosys-and-no-file-opens)
    # A dynamically linked tool could not even load its libraries.
    dynamically_linked "$binary" && skip "the tool is dynamically linked"
    traced -e trace=getrandom,open,openat -e inject=getrandom:error=ENOSYS -e inject=open,openat:error=EACCES
    expect_clean_failure
    ;;
eio-on-stdout-write)
    traced -e trace=write -e inject=write:error=EIO:when=1
    grep -q '^[0-9]* *write(1, .*= -1 EIO .*(INJECTED)' "$work/trace" || fail "no EIO on the write to fd 1: $(cat "$work/trace")"
    expect_clean_failure
    [[ $err =~ ^randexit:\ cannot\ write ]] || fail "message: $err"
    ;;
regular-file-at-dev-urandom)
    # In a mount namespace of its own, a regular file is bound over
    # /dev/urandom and the kernel call is made to fail: the fallback must refuse.
    command -v unshare >/dev/null || skip "unshare is not installed"
    head -c 4096 /dev/zero >"$work/planted"
    unshare -m true 2>/dev/null || skip "no mount namespaces here (unshare -m needs root or user namespaces)"
    run unshare -m bash -c 'mount --bind "$1" /dev/urandom && shift && exec "$@"' _ "$work/planted" \
        strace -f -qq -o "$work/trace" -e trace=getrandom,openat,fstat,newfstatat,read \
        -e inject=getrandom:error=ENOSYS "$binary"
    grep -q 'openat(.*"/dev/urandom"' "$work/trace" || fail "fallback not reached: $(cat "$work/trace")"
    expect_clean_failure
    [[ $err =~ No\ such\ device ]] || fail "message does not say why: $err"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
