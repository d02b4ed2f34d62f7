#!/usr/bin/env bash
# The manual page renders without a single warning: man_lint.sh PAGE
set -u

page=$1
if command -v mandoc >/dev/null; then
    mandoc -T lint -W warning "$page" || { echo "FAIL: mandoc -T lint reports the above"; exit 1; }
    echo "ok: mandoc -T lint -W warning finds nothing"
elif command -v groff >/dev/null; then
    messages=$(groff -ww -z -mandoc "$page" 2>&1)
    [[ -z $messages ]] || { echo "FAIL: groff -ww: $messages"; exit 1; }
    echo "ok: groff -ww finds nothing"
else
    echo "SKIP: neither mandoc nor groff is installed"
    exit 77
fi
