#!/usr/bin/env bash
# `cmake --install` honours the prefix and DESTDIR: install_check.sh CMAKE BUILD-DIR LIBC
# LIBC is the C library the tree's tool links, musl or glibc.
set -u

cmake=$1
build=$2
libc=$3
source "$(dirname "$0")/../common.sh"

want="bin/randexit
share/doc/randexit/README.md
share/doc/randexit/THIRD-PARTY-NOTICES.txt.gz
share/doc/randexit/changelog.gz
share/doc/randexit/docs/benchmarks.md
share/doc/randexit/docs/development.md
share/doc/randexit/docs/release.md
share/doc/randexit/docs/threat-model.md
share/doc/randexit/docs/windows.md
share/man/man1/randexit.1.gz"
# The copyright file and lintian's overrides come with the musl static-pie
# tool, the one packaged: lintian misreads it, and glibc's copyright file does
# not say what covers the start files a glibc tool links.
if [[ $libc == musl ]]; then
    want=$(sort <<<"$want"$'\n'"share/doc/randexit/copyright"$'\n'"share/lintian/overrides/randexit")
fi

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
got=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$want" ]] || flag "with --prefix:"$'\n'"$got"

DESTDIR=$work/stage "$cmake" --install "$build" --prefix /opt/randexit >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
got=$(cd "$work/stage/opt/randexit" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$want" ]] || flag "with DESTDIR:"$'\n'"$got"
[[ -z $(find "$work/stage" -type f -not -path "$work/stage/opt/randexit/*") ]] || flag "DESTDIR install wrote outside the prefix"

well_formed "$("${emulator[@]}" "$work/prefix/bin/randexit")" || flag "the installed tool does not print a number"
gzip -t "$work/prefix/share/man/man1/randexit.1.gz" || flag "the manual page is not valid gzip"

finish
echo "ok: install into a prefix and through DESTDIR"
