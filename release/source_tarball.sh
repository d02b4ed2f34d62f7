#!/usr/bin/env bash
# The release's source tarball, from the clone's HEAD:
#   source_tarball.sh SOURCE-DIR PREFIX OUTPUT
# writes OUTPUT, git archive's tar of HEAD with every path under PREFIX/,
# compressed by gzip without a name or time, so that its bytes are a function
# of the commit alone. Exits 2, saying why on standard error, where the
# tarball could not be the source of the packages built from SOURCE-DIR: it
# is not a clone (an unpacked tarball, say), or its work tree differs from
# HEAD, in tracked files or in files not ignored that git does not track yet.
set -euo pipefail

source_dir=$1 prefix=$2 output=$3
left_out() { echo "$*" >&2; exit 2; }

command -v git >/dev/null || left_out "git (Debian package git) is not installed"
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) ||
    left_out "$source_dir is not a git clone (an unpacked source tarball, say)"
# An unpacked tarball inside some other clone is not that clone's HEAD.
[[ $(realpath "$top") == $(realpath "$source_dir") ]] ||
    left_out "$source_dir is not a clone's top folder, but inside the clone $top"
# The build reads the work tree, so the tarball is its source only when the
# two are the same: no change to a tracked file, and no file git would add.
changes=$(git -C "$source_dir" status --porcelain --untracked-files=all)
[[ -z $changes ]] ||
    left_out "the work tree differs from HEAD, so the tarball would not be the packages' source: $(head -3 <<<"$changes" | tr '\n' ' ')"

umask 022
git -C "$source_dir" archive --format=tar --prefix="$prefix/" HEAD | gzip -9n >"$output.part"
mv "$output.part" "$output"
