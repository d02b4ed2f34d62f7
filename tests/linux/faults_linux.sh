#!/usr/bin/env bash
# Faults injected into the real tool from outside, each with its exact
# expected outcome: faults_linux.sh BINARY INJECT CASE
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
# err, the raw streams, and the injector's log in $work/log, whose lines say
# what each call returned to the tool.
injected() {
    run timeout 30 "$inject" --log "$work/log" "$@" -- "$binary"
}

# Prints the log's lines for the named calls (a regular expression), in order.
calls() {
    grep -E "^($1) " "$work/log"
}

# Prints what the named calls returned, in order, as runs: "COUNT RESULT",
# comma-separated.
result_runs() {
    calls "$1" | sed -E 's/.* returned=//' | uniq -c | awk '{print $1, $2}' | paste -sd,
}

# Checks that the log's lines for the calls named by $1 are exactly the lines
# of $2, in order.
expect_calls() {
    [[ $(calls "$1") == "$2" ]] || fail "calls $1 were:
$(calls "$1")
want:
$2"
}

# Checks that the run printed exactly the number $1 and a newline, and nothing else.
expect_exactly() {
    ((status == 0)) || fail "exit status $status, stderr: $err"
    [[ $(od -An -c "$work/out" | tr -d ' \n') == "$(printf '%s\n' "$1" | od -An -c | tr -d ' \n')" ]] ||
        fail "printed $(od -An -c "$work/out"), want $1 and a newline"
    [[ -z $err ]] || fail "stderr: $err"
}

# Checks that the device's reads delivered exactly the bytes HEX in the
# chunks given (comma-separated lengths), each read asking for what was still
# missing of the 8 bytes and getting its chunk, as the injector's log
# records them.
expect_delivered() {
    local hex=$1 chunks=$2 got lengths asked want_asked="" missing=8 chunk
    got=$(sed -n 's/^read fd=[0-9]* asked=[0-9]* delivered=[0-9]* bytes=\([0-9a-f]*\) returned=[0-9]*$/\1/p' "$work/log" | tr -d '\n')
    lengths=$(sed -n 's/^read fd=[0-9]* asked=[0-9]* delivered=[0-9]* bytes=[0-9a-f]* returned=\([0-9]*\)$/\1/p' "$work/log" | paste -sd,)
    asked=$(sed -n 's/^read fd=[0-9]* asked=\([0-9]*\) delivered=.*$/\1/p' "$work/log" | paste -sd,)
    for chunk in ${chunks//,/ }; do
        want_asked+=${want_asked:+,}$missing
        missing=$((missing - chunk))
    done
    [[ $got == "$hex" && $lengths == "$chunks" && $asked == "$want_asked" ]] ||
        fail "the device delivered '$got' in chunks '$lengths' to reads asking '$asked', want '$hex' in '$chunks' to '$want_asked': $(cat "$work/log")"
}

expect_clean_failure() {
    ((status == 1)) || fail "exit status $status, want 1"
    [[ -z $out ]] || fail "standard output not empty: $out"
    (($(wc -l <"$work/err") == 1)) || fail "want one line on standard error: $err"
    [[ $err =~ ^randexit:\  ]] || fail "message: $err"
}

# Skips the test where no mount namespace can be made to plant a file in.
needs_mount_namespaces() {
    command -v unshare >/dev/null || skip "unshare is not installed"
    unshare -m true 2>/dev/null || skip "no mount namespaces here (unshare -m needs root or user namespaces)"
}

# Runs COMMAND... with PLANTED bound over the path AT, in a mount namespace
# of its own; leaves what run leaves: planted_at PLANTED AT COMMAND...
planted_at() {
    local planted=$1 at=$2
    shift 2
    run unshare -m bash -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' _ "$planted" "$at" "$@"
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
    # getrandom fails as it does without the call (ENOSYS) or under a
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
    [[ $(calls read | head -1) =~ ^read\ fd=[0-9]+\ asked=8\ returned=-EINTR$ ]] || fail "no EINTR reached the tool: $(cat "$work/log")"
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
    # Any other failure of getrandom is final: no fallback, no number.
    for error in EIO EFAULT ENOMEM; do
        injected getrandom="$error"
        grep -q "^getrandom .* returned=-$error$" "$work/log" || fail "$error did not reach the tool: $(cat "$work/log")"
        grep -q '^open ' "$work/log" && fail "$error: the fallback was taken: $(cat "$work/log")"
        expect_clean_failure
    done
    ;;
getrandom-interrupted-forever|getrandom-empty-forever)
    # A getrandom that never succeeds, by an interruption each time or by
    # returning nothing, must end the run, not spin: 100 interruptions are
    # retried, a result of 0 not at all.
    # The message is musl's or glibc's words for the error.
    #   case                          rule             calls  result   message
    while read -r name rule count result message; do
        [[ $name == "$case_name" ]] || continue
        injected "$rule"
        want=$(for ((i = 0; i < count; i++)); do echo "getrandom count=8 flags=0 returned=$result"; done)
        [[ $(calls getrandom | sed 's/ buf=0x[0-9a-f]*//') == "$want" ]] ||
            fail "getrandom calls were $(calls getrandom | wc -l), want $count returning $result: $(tail -3 "$work/log")"
        grep -q '^open ' "$work/log" && fail "the fallback was taken: $(cat "$work/log")"
        expect_clean_failure
        [[ $err =~ ^randexit:\ cannot\ draw\ random\ bytes\ from\ the\ system\ generator:\ ($message)$ ]] ||
            fail "message: $err"
    done <<'TABLE'
getrandom-interrupted-forever getrandom=EINTR 101 -EINTR  Interrupted system call
getrandom-empty-forever       getrandom-empty 1   0       (I/O|Input/output) error
TABLE
    ;;
fallback-waits-for-seeding)
    # The fallback reads /dev/urandom only once /dev/random polls readable,
    # so an unseeded pool early in boot is never read; an interrupted poll is
    # made again.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd poll-eintr=1
    order=$(calls 'open|ioctl|poll|ppoll|read' | sed -E 's/^ppoll /poll /; s/^(open|ioctl|read) .*/\1/; s/ nfds=1//' | paste -sd' ')
    [[ $order == "open ioctl poll returned=-EINTR poll returned=1 read" ]] ||
        fail "want the device checked, one interrupted poll, one that found the pool seeded, then the read: $(cat "$work/log")"
    expect_delivered 7b2d09c8aabbccdd 8
    expect_exactly 124509200
    ;;
fallback-poll-fails)
    # A wait that fails is a clean failure: the device is not read.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd poll=ENOMEM
    calls 'poll|ppoll' | grep -qE '^p?poll nfds=1 returned=-ENOMEM$' || fail "no ENOMEM reached the tool: $(cat "$work/log")"
    calls read && fail "the device was read: $(cat "$work/log")"
    expect_clean_failure
    [[ $err =~ :\ (Out\ of\ memory|Cannot\ allocate\ memory)$ ]] || fail "message does not say why: $err"
    ;;
fallback-interruptions-share-the-bound)
    # getrandom, the fallback's wait and its reads retry interruptions within
    # the draw's one bound of 100: 30 on getrandom and 30 on the wait leave 40
    # for the reads, then the run ends.
    injected getrandom-eintr="$(seq -s, 1 30)" getrandom=ENOSYS read=7b2d09c8aabbccdd \
        poll-eintr="$(seq -s, 1 30)" read-eintr=all
    [[ $(result_runs getrandom) == "30 -EINTR,1 -ENOSYS" ]] ||
        fail "want 30 interrupted calls of getrandom, then ENOSYS: $(calls getrandom | sort | uniq -c)"
    [[ $(result_runs 'poll|ppoll') == "30 -EINTR,1 1" ]] ||
        fail "want 30 interrupted polls, then one that found the pool seeded: $(calls 'poll|ppoll' | sort | uniq -c)"
    [[ $(calls read | sed -E 's/fd=[0-9]+/fd=N/' | uniq -c | awk '{$1=$1; print}') == "41 read fd=N asked=8 returned=-EINTR" ]] ||
        fail "want 41 interrupted reads (40 retried), and no other: $(calls read | sort | uniq -c)"
    expect_clean_failure
    [[ $err =~ :\ Interrupted\ system\ call$ ]] || fail "message: $err"
    ;;
short-writes-go-on)
    # Standard output takes fewer bytes than asked, really writing them: the
    # tool writes the rest, from where the kernel stopped.
    for cuts in 3 1,1,1,1,1,1,1,1 8; do
        injected getrandom=ENOSYS read=7b2d09c8aabbccdd write="$cuts"
        want= left=10
        for cut in ${cuts//,/ }; do
            want+="write fd=1 asked=$left cut=$cut returned=$cut"$'\n'
            left=$((left - cut))
        done
        want+="write fd=1 asked=$left returned=$left"
        expect_calls write "$want"
        expect_exactly 124509200
    done
    ;;
eintr-on-write)
    # The write is interrupted before any byte is written: it is made again, whole.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd write-eintr=1
    expect_calls write $'write fd=1 asked=10 returned=-EINTR\nwrite fd=1 asked=10 returned=10'
    expect_exactly 124509200
    ;;
write-interrupted-forever)
    # Every write of the number is interrupted: the run's one bound of 100
    # retries holds for the writes too, sharing what getrandom's
    # interruptions left, and the run ends with the message instead of
    # spinning. Where the message's write is interrupted as well (fds all),
    # the bound is spent by then: it is made once, and standard error stays
    # empty. getrandom is the kernel's, so the number's length varies, but
    # every write to one descriptor asks for the same count; the message's
    # is the 78 bytes of its line.
    message='randexit: cannot write the number to standard output: Interrupted system call'
    #   fds | getrandom interrupted | getrandom results | write results (count fd:result) | stderr
    while IFS='|' read -r fds interrupted getrandoms writes stderr; do
        read -r fds <<<"$fds"
        read -r interrupted <<<"$interrupted"
        read -r getrandoms <<<"$getrandoms"
        read -r writes <<<"$writes"
        read -r stderr <<<"$stderr"
        row="[$fds $interrupted]"
        rules=(write-fds="$fds" write-eintr=all)
        [[ $interrupted == none ]] || rules+=(getrandom-eintr="$(seq -s, 1 "$interrupted")")
        injected "${rules[@]}"
        [[ $(result_runs getrandom) == "$getrandoms" ]] ||
            fail "$row getrandom returned $(result_runs getrandom), want $getrandoms"
        got=$(calls write | sed -E 's/^write fd=([0-9]+) .* returned=/\1:/' | uniq -c | awk '{print $1, $2}' | paste -sd,)
        [[ $got == "$writes" ]] ||
            fail "$row writes returned $got, want $writes: $(calls write | uniq -c)"
        (($(calls 'write fd=1' | sed 's/ returned=.*//' | sort -u | wc -l) == 1)) ||
            fail "$row the writes of the number asked for different counts: $(calls write | uniq -c)"
        calls 'write fd=2' | grep -qvx "write fd=2 asked=$((${#message} + 1)) returned=-EINTR" &&
            fail "$row a write to standard error that was not the message's, interrupted: $(calls 'write fd=2')"
        ((status == 1)) || fail "$row exit status $status, want 1"
        [[ -z $out ]] || fail "$row standard output not empty: $out"
        case $stderr in
        message) [[ $(cat "$work/err") == "$message" && $(wc -l <"$work/err") == 1 ]] || fail "$row stderr: $err" ;;
        empty) [[ ! -s $work/err ]] || fail "$row stderr not empty: $err" ;;
        esac
    done <<'TABLE'
1   | none | 1 8              | 101 1:-EINTR           | message
1   | 40   | 40 -EINTR,1 8    | 61 1:-EINTR            | message
1   | 100  | 100 -EINTR,1 8   | 1 1:-EINTR             | message
all | none | 1 8              | 101 1:-EINTR,1 2:-EINTR | empty
TABLE
    ;;
zero-byte-write)
    # Standard output takes no byte of a write that asks for some, and says
    # no error: that is a failure with EIO, at once, not a write made again.
    # The message is musl's or glibc's words for EIO.
    injected getrandom=ENOSYS read=7b2d09c8aabbccdd write=0
    expect_calls write 'write fd=1 asked=10 cut=0 returned=0'
    expect_clean_failure
    [[ $err =~ ^randexit:\ cannot\ write\ the\ number\ to\ standard\ output:\ (I/O|Input/output)\ error$ ]] ||
        fail "message: $err"
    ;;
rlimits)
    # Limits a parent sets before the run: no descriptor beyond the standard
    # three, and no byte of file size, with SIGXFSZ left at its default or
    # ignored. Each ends in a real draw, a clean failure or death by the
    # signal, never a number the tool did not draw. prlimit and env run under
    # the injector too, so only the tool's own getrandom (flags=0) is read.
    # The messages are glibc's or musl's words for EMFILE and EFBIG.
    command -v prlimit >/dev/null || skip "prlimit (util-linux) is not installed"
    #   limit      XFSZ     getrandom  status  write       message
    while read -r limit xfsz getrandom want_status write message; do
        # A dynamic loader needs a descriptor of its own to map the C library.
        [[ $limit == nofile=* ]] && dynamically_linked "$binary" && continue
        rules=()
        [[ $getrandom == real ]] || rules+=(getrandom="$getrandom")
        signal=()
        [[ $xfsz == ignored ]] && signal=(--ignore-signal=XFSZ)
        # Standard error is a pipe, which a file-size limit does not bind.
        timeout 30 "$inject" --log "$work/log" "${rules[@]}" -- env "${signal[@]}" prlimit --"$limit" -- "$binary" \
            2>&1 >"$work/out" | cat >"$work/err"
        status=${PIPESTATUS[0]} out=$(cat "$work/out") err=$(cat "$work/err")
        row="[$limit $xfsz $getrandom]"
        want_getrandom=8
        [[ $getrandom == real ]] || want_getrandom=-$getrandom
        [[ $(calls getrandom | grep ' flags=0 ' | sed 's/.* returned=//' | paste -sd,) == "$want_getrandom" ]] ||
            fail "$row the tool's getrandom: $(cat "$work/log")"
        if [[ $write == none ]]; then
            calls write && fail "$row a write: $(cat "$work/log")"
        elif [[ $write == whole ]]; then
            [[ $(calls write) =~ ^write\ fd=1\ asked=([0-9]+)\ returned=([0-9]+)$ && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]] ||
                fail "$row want one whole write: $(cat "$work/log")"
        else
            [[ $(calls write | sed -E 's/asked=[0-9]+ //') == "write fd=1 returned=$write" ]] ||
                fail "$row want one write returning $write: $(cat "$work/log")"
        fi
        calls open && fail "$row the device was opened: $(cat "$work/log")"
        ((status == want_status)) || fail "$row exit status $status, want $want_status, stderr: $err"
        case $message in
        number)
            well_formed "$out" || fail "$row output '$out'"
            [[ -z $err ]] || fail "$row stderr: $err"
            ;;
        signal)
            [[ -z $out && -z $err ]] || fail "$row output '$out', stderr '$err'"
            ;;
        *)
            [[ -z $out ]] || fail "$row output '$out'"
            [[ $err =~ ^randexit:\ cannot\ (draw|write)\ .*:\ (${message//_/ })$ ]] || fail "$row message: $err"
            (($(wc -l <"$work/err") == 1)) || fail "$row want one line on standard error: $err"
            ;;
        esac
    done <<'TABLE'
nofile=3   default  real    0    whole    number
nofile=3   default  ENOSYS  1    none     Too_many_open_files|No_file_descriptors_available
fsize=0    ignored  real    1    -EFBIG   File_too_large
fsize=0    default  real    153  -EFBIG   signal
TABLE
    ;;
eintr-on-close)
    # On Linux the descriptor is gone after EINTR and the number was written:
    # the run has succeeded. musl's close reports EINTR as success itself;
    # glibc's passes it on, so only a tool over glibc shows how the tool
    # takes it (in a musl tree, its copy over glibc: faults.eintr-on-close-over-glibc).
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
forged-entropy-count)
    # Something bound over a device path answers RNDGETENTCNT, as a seccomp
    # filter or a file system in user space could make it: a regular file is
    # still no character device, and /dev/zero, at either path, still has
    # another device number, so each is refused, as is a device of another
    # major with the minor of /dev/urandom or /dev/random (a virtual console,
    # 4:8 or 4:9). The count answered is 77,
    # which the kernel never reports (it says 256 once seeded), so a count
    # of 77 in the tool's memory shows that the forged answer arrived; with
    # the real devices the same rule gives a number.
    needs_mount_namespaces
    head -c 4096 /dev/urandom >"$work/regular"
    #   planted         at             ioctl reached
    while read -r planted at ioctl; do
        [[ $planted == regular ]] && planted=$work/regular
        [[ $planted != /dev/tty* || $(stat -c '%F %t:%T' "$planted") == "character special file 4:${planted#/dev/tty}" ]] ||
            fail "no virtual console $planted here to plant"
        if [[ $planted == none ]]; then
            injected --path "$at" getrandom=ENOSYS entropy-count=77
        else
            planted_at "$planted" "$at" \
                timeout 30 "$inject" --log "$work/log" --path "$at" getrandom=ENOSYS entropy-count=77 -- "$binary"
        fi
        calls open | grep -qx "open path=$at fd=[0-9]* (watched)" || fail "$planted at $at: not opened: $(cat "$work/log")"
        if [[ $ioctl == yes ]]; then
            calls ioctl | grep -qx 'ioctl fd=[0-9]* RNDGETENTCNT count=77 returned=0' ||
                fail "$planted at $at: the forged count did not arrive: $(cat "$work/log")"
        else
            calls ioctl && fail "$planted at $at: an ioctl on what is no character device: $(cat "$work/log")"
        fi
        if [[ $planted == none ]]; then
            well_formed "$out" && ((status == 0)) || fail "the real $at with the rule: status $status, output '$out', $err"
            continue
        fi
        calls read && fail "$planted at $at: read: $(cat "$work/log")"
        expect_clean_failure
        [[ $err =~ No\ such\ device ]] || fail "$planted at $at: message does not say why: $err"
    done <<'TABLE'
none            /dev/urandom   yes
none            /dev/random    yes
regular         /dev/urandom   no
/dev/zero       /dev/urandom   yes
/dev/zero       /dev/random    yes
/dev/tty9       /dev/urandom   yes
/dev/tty8       /dev/urandom   yes
/dev/tty8       /dev/random    yes
TABLE
    ;;
not-a-generator-at-dev-urandom)
    # In a mount namespace of its own, something that is not the kernel's
    # generator is bound over /dev/urandom, or over /dev/random, which the
    # fallback waits on, and getrandom is made to fail: the fallback must
    # refuse each at once, with no number. A FIFO with no writer and a
    # terminal would block an open that waits for them.
    needs_mount_namespaces
    head -c 4096 /dev/urandom >"$work/regular"
    mkfifo "$work/fifo"
    # A terminal: the slave of a pseudo-terminal that a helper holds open.
    python3 -c 'import os, pty, time; m, s = pty.openpty(); print(os.ttyname(s), flush=True); time.sleep(120)' \
        >"$work/terminal" 2>/dev/null </dev/null &
    terminal_holder=$!
    for _ in {1..100}; do
        [[ -s $work/terminal ]] && break
        sleep 0.1
    done
    terminal=$(cat "$work/terminal")
    [[ -c $terminal ]] || fail "no pseudo-terminal to plant: '$terminal'"
    # /dev/urandom at /dev/random's path is the kernel's, but 1:9, which
    # polls readable whether or not the pool is seeded.
    #   at            planted
    while read -r at planted; do
        [[ $planted == regular || $planted == fifo ]] && planted=$work/$planted
        planted_at "$planted" "$at" \
            timeout 30 strace -f -qq -o "$work/trace" -e trace=getrandom,open,openat -e inject=getrandom:error=ENOSYS \
            "$binary"
        grep -qE "open(at)?\\(.*\"$at\".* = [0-9]+\$" "$work/trace" ||
            fail "$planted at $at: not opened: $(cat "$work/trace")"
        expect_clean_failure
        [[ $err =~ No\ such\ device ]] || fail "$planted at $at: message does not say why: $err"
    done <<TABLE
/dev/urandom  regular
/dev/urandom  /dev/zero
/dev/urandom  /dev/null
/dev/urandom  $terminal
/dev/urandom  fifo
/dev/random   regular
/dev/random   fifo
/dev/random   /dev/urandom
TABLE
    kill "$terminal_holder" 2>/dev/null
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
