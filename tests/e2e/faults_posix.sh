#!/usr/bin/env bash
# Faults injected into the real tool from outside, each with its exact
# expected outcome: faults_posix.sh BINARY INJECT CASE
# Failures alone (an error from a call that is then not made) are injected
# with strace; faults that must deliver data (chosen bytes from the device, in
# chosen chunks; a short write whose bytes really arrive) with INJECT, the
# project's own ptrace injector (inject.c), whose log shows what reached the
# tool. The patterns hold for glibc and musl alike: open or openat, and the
# flags in any order.
set -u

binary=$1
inject=$2
case_name=$3
source "$(dirname "$0")/../common.sh"

linux_only "strace, ptrace and their fault injection are Linux's"
native_only "a tracer sees the emulator's own system calls, not the tool's"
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

# Runs the tool under the injector with the given rules; leaves status, out,
# err, the raw streams, and the injector's log in $work/log.
injected() {
    run timeout 30 "$inject" --log "$work/log" "$@" -- "$binary"
}

# Checks that the run printed exactly the number $1 and a newline, and nothing else.
expect_exactly() {
    ((status == 0)) || fail "exit status $status, stderr: $err"
    [[ $(od -An -c "$work/out" | tr -d ' \n') == "$(printf '%s\n' "$1" | od -An -c | tr -d ' \n')" ]] ||
        fail "printed $(od -An -c "$work/out"), want $1 and a newline"
    [[ -z $err ]] || fail "stderr: $err"
}

# Checks that the device's reads delivered exactly the bytes HEX in the
# chunks given (comma-separated lengths), as the injector's log records them.
expect_delivered() {
    local hex=$1 chunks=$2 got lengths
    got=$(sed -n 's/^read fd=[0-9]* asked=[0-9]* delivered=[0-9]* bytes=\([0-9a-f]*\)$/\1/p' "$work/log" | tr -d '\n')
    lengths=$(sed -n 's/^read fd=[0-9]* asked=[0-9]* delivered=\([0-9]*\) .*$/\1/p' "$work/log" | paste -sd,)
    [[ $got == "$hex" && $lengths == "$chunks" ]] ||
        fail "the device delivered '$got' in chunks '$lengths', want '$hex' in '$chunks': $(cat "$work/log")"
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
fallback-delivers-chosen-bytes)
    # getentropy fails as it does without getrandom (ENOSYS) or under a
    # seccomp filter that denies it (EPERM); the fallback's reads get chosen
    # bytes in chosen chunks, and each must land after the one before.
    #   error  bytes (hex)       chunks           number
    while read -r error hex chunks number; do
        injected getrandom="$error" read="$hex/$chunks"
        expect_delivered "$hex" "$chunks"
        expect_exactly "$number"
    done <<'TABLE'
ENOSYS 7b2d09c8aabbccdd 1,2,5 124509200
ENOSYS 7b2d09c8aabbccdd 1,1,1,1,1,1,1,1 124509200
ENOSYS 0b162137aabbccdd 2,2,2,2 11223355
ENOSYS 0b162137aabbccdd 8 11223355
EPERM 0b162137aabbccdd 1,2,5 11223355
EPERM 0000023bffffffff 3,5 259
TABLE
    ;;
fallback-eintr-on-read)
    # The fallback's first read is interrupted before any byte arrives: it is
    # made again, and the bytes that then come are the number's.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd/1,2,5 read-eintr=1
    grep -qx 'read fd=[0-9]* asked=8 returned=-EINTR' "$work/log" || fail "no EINTR reached the tool: $(cat "$work/log")"
    expect_delivered 7b2d09c8aabbccdd 1,2,5
    expect_exactly 124509200
    ;;
fallback-device-ends)
    # The device ends after five bytes, which a generator never does: no number.
    injected getrandom=ENOSYS read=7b2d09c8aa/2,3
    expect_delivered 7b2d09c8aa 2,3,0
    expect_clean_failure
    [[ $err =~ (I/O|Input/output)\ error ]] || fail "message does not say why: $err"
    ;;
other-getrandom-errors-fail)
    # Any other failure of getentropy is final: no fallback, no number.
    for error in EIO EFAULT ENOMEM; do
        injected getrandom="$error"
        grep -q "^getrandom .* returned=-$error$" "$work/log" || fail "$error did not reach the tool: $(cat "$work/log")"
        grep -q '^open ' "$work/log" && fail "$error: the fallback was taken: $(cat "$work/log")"
        expect_clean_failure
    done
    ;;
short-writes-go-on)
    # Standard output takes fewer bytes than asked, really writing them: the
    # tool writes the rest, from where the kernel stopped.
    for cuts in 3 1,1,1,1,1,1,1,1 8; do
        injected getrandom=ENOSYS read=7b2d09c8aabbccdd write="$cuts"
        grep -q '^write fd=1 asked=10 cut=[0-9]* returned=[0-9]*$' "$work/log" ||
            fail "[$cuts] no short write reached the tool: $(cat "$work/log")"
        expect_exactly 124509200
    done
    ;;
eintr-on-write)
    # The write is interrupted before any byte is written: it is made again.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd write-eintr=1
    grep -qx 'write fd=1 asked=10 returned=-EINTR' "$work/log" || fail "no EINTR reached the tool: $(cat "$work/log")"
    expect_exactly 124509200
    ;;
eintr-on-close)
    # On Linux the descriptor is gone after EINTR and the number was written:
    # the run has succeeded. musl's close reports EINTR as success itself;
    # glibc's passes it on, so the dynamic build's run is the one that tells.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd close-eintr
    grep -qx 'close fd=1 real=0 returned=-EINTR' "$work/log" || fail "no EINTR reached the tool: $(cat "$work/log")"
    expect_exactly 124509200
    ;;
enosys-and-no-file-opens)
    # A dynamically linked tool could not even load its libraries.
    dynamically_linked "$binary" && skip "the tool is dynamically linked"
    traced -e trace=getrandom,open,openat -e inject=getrandom:error=ENOSYS -e inject=open,openat:error=EACCES
    expect_clean_failure
    ;;
eio-on-stdout-close)
    # A file system may report a lost write only when the file is closed.
    # The number was written by then, so only the status and message tell.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd close-eio
    grep -qx 'close fd=1 real=0 returned=-EIO' "$work/log" || fail "no EIO on closing fd 1: $(cat "$work/log")"
    ((status == 1)) || fail "exit status $status, want 1"
    [[ $(cat "$work/out") == 124509200 ]] || fail "the number was not written before the close: $(cat "$work/out")"
    (($(wc -l <"$work/err") == 1)) || fail "want one line on standard error: $err"
    [[ $err =~ ^randexit:\ cannot\ write.*:\ .+$ ]] || fail "message does not say why: $err"
    ;;
eio-on-stdout-write)
    traced -e trace=write -e inject=write:error=EIO:when=1
    grep -q '^[0-9]* *write(1, .*= -1 EIO .*(INJECTED)' "$work/trace" || fail "no EIO on the write to fd 1: $(cat "$work/trace")"
    expect_clean_failure
    [[ $err =~ ^randexit:\ cannot\ write ]] || fail "message: $err"
    ;;
file-that-answers-the-entropy-count-at-dev-urandom)
    # What is bound over /dev/urandom answers RNDGETENTCNT, as a file of a
    # file system in user space could: it is still no character device, so
    # it is refused before any ioctl. With the real device the same rule is
    # answered, which shows the rule reaches the tool.
    command -v unshare >/dev/null || skip "unshare is not installed"
    unshare -m true 2>/dev/null || skip "no mount namespaces here (unshare -m needs root or user namespaces)"
    injected getrandom=ENOSYS entropy-count=256
    grep -q '^ioctl fd=[0-9]* RNDGETENTCNT answered=256$' "$work/log" || fail "the rule did not reach the tool: $(cat "$work/log")"
    well_formed "$out" && ((status == 0)) || fail "the real device with the rule: status $status, output '$out'"
    head -c 4096 /dev/urandom >"$work/regular"
    run unshare -m bash -c 'mount --bind "$1" /dev/urandom && shift && exec "$@"' _ "$work/regular" \
        timeout 30 "$inject" --log "$work/log" getrandom=ENOSYS entropy-count=256 -- "$binary"
    grep -q '^open path=/dev/urandom' "$work/log" || fail "fallback not reached: $(cat "$work/log")"
    expect_clean_failure
    [[ $err =~ No\ such\ device ]] || fail "message does not say why: $err"
    ;;
not-a-generator-at-dev-urandom)
    # In a mount namespace of its own, something that is not the kernel's
    # generator is bound over /dev/urandom and getrandom is made to fail: the
    # fallback must refuse each, with no number.
    command -v unshare >/dev/null || skip "unshare is not installed"
    unshare -m true 2>/dev/null || skip "no mount namespaces here (unshare -m needs root or user namespaces)"
    head -c 4096 /dev/urandom >"$work/regular"
    mkfifo "$work/fifo"
    for planted in "$work/regular" /dev/zero /dev/null "$work/fifo"; do
        # A FIFO's open waits for a writer; this one writes random bytes.
        writer=
        if [[ $planted == "$work/fifo" ]]; then
            head -c 4096 /dev/urandom >"$planted" 2>/dev/null &
            writer=$!
        fi
        run unshare -m bash -c 'mount --bind "$1" /dev/urandom && shift && exec "$@"' _ "$planted" \
            timeout 30 strace -f -qq -o "$work/trace" -e trace=getrandom,open,openat -e inject=getrandom:error=ENOSYS \
            "$binary"
        grep -qE 'open(at)?\(.*"/dev/urandom".* = [0-9]+$' "$work/trace" || fail "$planted: fallback not reached: $(cat "$work/trace")"
        [[ -n $writer ]] && kill "$writer" 2>/dev/null
        expect_clean_failure
        [[ $err =~ No\ such\ device ]] || fail "$planted: message does not say why: $err"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
