#!/usr/bin/env bash
# Builds randexit.exe twice from clean trees at different paths and compares
# the files byte for byte: reproducible_build.sh SOURCE-DIR TOOLCHAIN-FILE
set -eu

source_dir=$1
toolchain=$2
source "$(dirname "$0")/common.sh"

for tree in first second-tree; do
    cmake -S "$source_dir" -B "$work/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRANDEXIT_BUILD_TESTS=OFF >"$work/$tree.log" 2>&1 ||
        { cat "$work/$tree.log"; exit 1; }
    cmake --build "$work/$tree" --target randexit >>"$work/$tree.log" 2>&1 || { cat "$work/$tree.log"; exit 1; }
done
cmp "$work/first/randexit.exe" "$work/second-tree/randexit.exe" || fail "two clean builds differ"
echo "ok: two clean builds are byte-identical ($(sha256sum <"$work/first/randexit.exe" | cut -c1-16))"
