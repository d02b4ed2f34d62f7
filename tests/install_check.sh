#!/usr/bin/env bash
# `cmake --install` honours the prefix and DESTDIR: install_check.sh BUILD-DIR
set -u

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

want="bin/randexit
share/doc/randexit/LICENSE
share/doc/randexit/README.md
share/doc/randexit/changelog.gz
share/doc/randexit/copyright
share/man/man1/randexit.1.gz"

cmake --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
got=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$want" ]] || fail "with --prefix:"$'\n'"$got"

DESTDIR=$work/stage cmake --install "$build" --prefix /opt/randexit >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
got=$(cd "$work/stage/opt/randexit" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
[[ $got == "$want" ]] || fail "with DESTDIR:"$'\n'"$got"
[[ -z $(find "$work/stage" -type f -not -path "$work/stage/opt/randexit/*") ]] || fail "DESTDIR install wrote outside the prefix"

"$work/prefix/bin/randexit" | grep -Eq '^[0-9]{1,9}$' || fail "the installed tool does not print a number"
gzip -t "$work/prefix/share/man/man1/randexit.1.gz" || fail "the manual page is not valid gzip"

((failures == 0)) || exit 1
echo "ok: install into a prefix and through DESTDIR"
