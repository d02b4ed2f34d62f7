#!/usr/bin/env bash
# Faults injected into the real tool from outside with strace, each with its
# expected outcome: faults_posix.sh BINARY CASE. The patterns hold for glibc
# and musl alike: open or openat, and the flags in any order.
set -u

binary=$1
case_name=$2
source "$(dirname "$0")/../common.sh"

linux_only "strace and its fault injection are Linux's"
command -v strace >/dev/null || skip "strace is not installed"

# Checks that the trace shows /dev/urandom opened read-only, close-on-exec and
# without becoming a controlling terminal.
expect_device_opened() {
    local open
    open=$(grep -E '^[0-9]+ +open(at)?\(.*"/dev/urandom", ' "$work/trace" | grep -E '\) = [0-9]+$')
    [[ -n $open ]] || fail "/dev/urandom not opened: $(cat "$work/trace")"
    for flag in O_RDONLY O_CLOEXEC O_NOCTTY; do
        [[ $open =~ [\ \|]$flag[\|\)] ]] || fail "/dev/urandom opened without $flag: $open"
    done
}

# Runs the tool under strace with the given options; leaves status, out, err
# and the trace in $work/trace.
traced() {
    run timeout 30 strace -f -qq -o "$work/trace" "$@" "$binary"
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
    expect_device_opened
    expect_number
    ;;
enosys-then-eintr-on-read)
    dynamically_linked "$binary" && skip "the dynamic loader's own reads would take the injected fault"
    # The fallback's read is interrupted once: it is made again.
    traced -e trace=getrandom,open,openat,read -e inject=getrandom:error=ENOSYS -e inject=read:error=EINTR:when=1
    expect_device_opened
    grep -q '^[0-9]* *read(.*= -1 EINTR .*(INJECTED)' "$work/trace" || fail "no EINTR injected: $(cat "$work/trace")"
    [[ $(grep -cE '^[0-9]+ +read\(' "$work/trace") == 2 ]] || fail "want the read made again once: $(cat "$work/trace")"
    expect_number
    ;;
enosys-then-short-reads)
    dynamically_linked "$binary" && skip "the dynamic loader's own reads would take the injected fault"
    # The first seven reads of the fallback return one byte each: the rest is
    # asked for until all eight are there.
    traced -e trace=getrandom,open,openat,read -e inject=getrandom:error=ENOSYS -e inject=read:retval=1:when=1..7
    expect_device_opened
    reads=$(grep -E '^[0-9]+ +read\(' "$work/trace" | sed -E 's/^[0-9]+ +read\([0-9]+, .*, ([0-9]+)\) += ([0-9]+).*$/\1:\2/')
    [[ $reads == $'8:1\n7:1\n6:1\n5:1\n4:1\n3:1\n2:1\n1:1' ]] || fail "reads (asked:got): $reads"
    expect_number
    ;;
enosys-and-no-file-opens)
    # A dynamically linked tool could not even load its libraries.
    dynamically_linked "$binary" && skip "the tool is dynamically linked"
    traced -e trace=getrandom,open,openat -e inject=getrandom:error=ENOSYS -e inject=open,openat:error=EACCES
    expect_clean_failure
    ;;
eio-on-stdout-close)
    dynamically_linked "$binary" && skip "the dynamic loader's own closes would take the injected fault"
    # A file system may report a lost write only when the file is closed.
    # The number was written by then, so only the status and message tell.
    traced -e trace=close -e inject=close:error=EIO
    grep -q '^[0-9]* *close(1) *= -1 EIO .*(INJECTED)' "$work/trace" || fail "no EIO on closing fd 1: $(cat "$work/trace")"
    ((status == 1)) || fail "exit status $status, want 1"
    (($(wc -l <"$work/err") == 1)) || fail "want one line on standard error: $err"
    [[ $err =~ ^randexit:\ cannot\ write.*:\ .+$ ]] || fail "message does not say why: $err"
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
        strace -f -qq -o "$work/trace" -e trace=getrandom,open,openat,fstat,newfstatat,read \
        -e inject=getrandom:error=ENOSYS "$binary"
    grep -qE 'open(at)?\(.*"/dev/urandom"' "$work/trace" || fail "fallback not reached: $(cat "$work/trace")"
    expect_clean_failure
    [[ $err =~ No\ such\ device ]] || fail "message does not say why: $err"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
