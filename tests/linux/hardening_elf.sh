#!/usr/bin/env bash
# The hardening of the built Linux tool, read from the file, from the flags it
# was compiled with, and from what those flags did to its objects:
#   hardening_elf.sh BINARY COMPILE-COMMANDS-JSON LIBC LINKING VERSION OBJECT...
# LIBC is musl or glibc, LINKING static-pie or dynamic, as configured.
set -u

binary=$1
compile_commands=$2
libc=$3
linking=$4
version=$5
shift 5
objects=("$@")
source "$(dirname "$0")/../common.sh"

command -v readelf >/dev/null || skip "readelf (Debian package binutils) is not installed"

header=$(readelf -hW "$binary")
segments=$(readelf -lW "$binary")
dynamic=$(readelf -dW "$binary")

grep -Eq 'Type: +DYN ' <<<"$header" || flag "not position-independent: $(grep Type: <<<"$header")"
grep -q ' GNU_RELRO ' <<<"$segments" || flag "no GNU_RELRO segment"
grep -Eq '\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags: .*NOW' <<<"$dynamic" || flag "no BIND_NOW, so RELRO is partial"
grep -Eq '\(FLAGS_1\) +Flags: .*PIE' <<<"$dynamic" || flag "no PIE flag"
stack=$(grep ' GNU_STACK ' <<<"$segments")
[[ -n $stack ]] || flag "no GNU_STACK segment, so the stack may be executable"
[[ $stack =~ \ RW\ + ]] || flag "stack is not RW only: $stack"
[[ -z $(awk '$1 == "LOAD" && $7 ~ /W/ && $7 ~ /E/' <<<"$segments") ]] || flag "a segment is writable and executable"

if [[ $linking == static-pie ]]; then
    grep -q ' INTERP ' <<<"$segments" && flag "static-pie, yet it asks for a dynamic loader"
    [[ -z $(readelf -dW "$binary" | grep NEEDED) ]] || flag "static-pie, yet it needs shared libraries"
fi
if [[ $libc == musl ]]; then
    # No glibc symbol versions, and none of glibc's start-up, which reads
    # GLIBC_TUNABLES from the environment.
    readelf -VW "$binary" | grep -q 'GLIBC_' && flag "glibc symbol versions in a musl build"
    grep -aq 'GLIBC_TUNABLES' "$binary" && flag "glibc's start-up is linked into a musl build"
fi

# The version, said by the file itself: an ELF package-metadata note.
note=$(readelf -nW "$binary" | sed -n 's/^.*Packaging Metadata: //p')
[[ $note == "{\"type\":\"deb\",\"name\":\"randexit\",\"version\":\"$version\"}" ]] || flag "package-metadata note: '$note'"

# Every translation unit of the tool was compiled with the protector, stack-clash
# protection and the optimiser; fortify is claimed only where the C library has
# fortified functions (glibc; musl has none).
command -v python3 >/dev/null || skip "python3 is not installed, so compile_commands.json is not read"
commands=$(compile_flags "$compile_commands" randexit)
[[ -n $commands ]] || flag "no compile command of the tool in $compile_commands"
while read -r source flags; do
    [[ " $flags " =~ \ -fstack-protector-strong\  ]] || flag "$source built without -fstack-protector-strong"
    [[ " $flags " =~ \ -fstack-clash-protection\  ]] || flag "$source built without -fstack-clash-protection"
    [[ " $flags " =~ \ -O[123s]\  ]] || flag "$source built without optimisation"
    # Branch protection, as each processor has it.
    case $(readelf -hW "$binary" | sed -n 's/^ *Machine: *//p') in
    *X86-64) [[ " $flags " =~ \ -fcf-protection=full\  ]] || flag "$source built without -fcf-protection=full" ;;
    AArch64) [[ " $flags " =~ \ -mbranch-protection=standard\  ]] || flag "$source built without -mbranch-protection" ;;
    esac
    if [[ $libc == glibc ]]; then
        [[ " $flags " =~ \ -D_FORTIFY_SOURCE=[23]\  ]] || flag "$source built without _FORTIFY_SOURCE"
    elif [[ " $flags " =~ _FORTIFY_SOURCE=[1-9] ]]; then
        flag "$source claims _FORTIFY_SOURCE, which $libc cannot honour"
    fi
done <<<"$commands"

# What the flags did: protected functions call __stack_chk_fail, and with glibc
# fortify turns calls with known buffer sizes into __*_chk ones.
((${#objects[@]} > 0)) || fail "no object files given"
undefined=$(for object in "${objects[@]}"; do nm -u "$object" || echo "FAIL: nm cannot read $object" >&2; done |
    awk '{print $NF}' | sort -u)
grep -qx '__stack_chk_fail' <<<"$undefined" || flag "no object calls __stack_chk_fail: the protector did nothing"
checked=$(grep -E '^__.*_chk$' <<<"$undefined" | grep -v '^__stack_chk' | tr '\n' ' ')
if [[ $libc == glibc ]]; then
    [[ -n $checked ]] || flag "no fortified call (__*_chk): fortify did nothing"
else
    [[ -z $checked ]] || flag "fortified calls with $libc: $checked"
fi

finish
fortify="fortify (${checked% })"
[[ $libc == glibc ]] || fortify="no fortify ($libc has none)"
echo "ok: $libc $linking: PIE, full RELRO, non-executable stack, stack protector, stack-clash protection, $fortify, package note $version"
