#!/usr/bin/env bash
# The manual page renders without a single note of its own, down to mandoc's
# style notes: man_lint.sh PAGE
set -u
source "$(dirname "$0")/../common.sh"

page=$1
if command -v mandoc >/dev/null; then
    # What mandoc says of this machine's manual database (an outdated
    # mandoc.db) is not about the page.
    notes=$(mandoc -T lint -W style "$page" 2>&1 | grep -v ': outdated mandoc.db lacks ')
    [[ -z $notes ]] || fail "mandoc -T lint -W style: $notes"
    echo "ok: mandoc -T lint -W style finds nothing in the page"
elif command -v groff >/dev/null; then
    messages=$(groff -ww -z -mandoc "$page" 2>&1)
    [[ -z $messages ]] || fail "groff -ww: $messages"
    echo "ok: groff -ww finds nothing"
else
    skip "neither mandoc nor groff is installed"
fi
