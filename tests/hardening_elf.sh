#!/usr/bin/env bash
# The hardening of the built Linux tool, read from the file and from the
# flags it was compiled with: hardening_elf.sh BINARY COMPILE-COMMANDS-JSON
set -u

binary=$1
compile_commands=$2
source "$(dirname "$0")/common.sh"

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
[[ -z $(readelf -lW "$binary" | awk '$1 == "LOAD" && $7 ~ /W/ && $7 ~ /E/') ]] || flag "a segment is writable and executable"

# Every translation unit of the tool carries the stack protector and fortify.
for source in compose_number.cpp draw_number.cpp random_bytes.cpp crypto_api.cpp crypto_api_posix.cpp \
    entropy_posix.cpp main_posix.cpp; do
    command=$(grep -E "\"command\": .*/$source\"" "$compile_commands")
    [[ -n $command ]] || { flag "$source not in $compile_commands"; continue; }
    [[ $command =~ -fstack-protector-strong ]] || flag "$source built without -fstack-protector-strong"
    [[ $command =~ -D_FORTIFY_SOURCE=[23] ]] || flag "$source built without _FORTIFY_SOURCE"
    [[ $command =~ -O[123s] ]] || flag "$source built without optimisation, so fortify does nothing"
done

finish
echo "ok: PIE, full RELRO, non-executable stack, stack protector and fortify"
