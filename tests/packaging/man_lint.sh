#!/usr/bin/env bash
# The manual page renders without a single warning: man_lint.sh PAGE
set -u
source "$(dirname "$0")/../common.sh"

page=$1
if command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$page" || fail "mandoc -T lint reports the above"
    echo "ok: mandoc -T lint -W warning finds nothing"
elif command -v groff >/dev/null; then
    messages=$(groff -ww -z -mandoc "$page" 2>&1)
    [[ -z $messages ]] || fail "groff -ww: $messages"
    echo "ok: groff -ww finds nothing"
else
    skip "neither mandoc nor groff is installed"
fi
