#!/usr/bin/env bash
# Builds randexit.exe twice from clean trees at different paths, one of them
# holding a space, and compares the files byte for byte:
#   reproducible_build.sh CMAKE SOURCE-DIR TOOLCHAIN-FILE
set -u

cmake=$1
source_dir=$2
toolchain=$3
source "$(dirname "$0")/../common.sh"

for tree in first "second tree"; do
    log="$work/$tree.log"
    "$cmake" -S "$source_dir" -B "$work/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRANDEXIT_BUILD_TESTS=OFF >"$log" 2>&1 &&
        "$cmake" --build "$work/$tree" --target randexit >>"$log" 2>&1 || { cat "$log"; fail "build in '$tree'"; }
done
cmp "$work/first/randexit.exe" "$work/second tree/randexit.exe" || fail "two clean builds differ"
echo "ok: two clean builds are byte-identical ($(sha256sum <"$work/first/randexit.exe" | cut -c1-16))"
