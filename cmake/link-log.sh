#!/bin/sh
# Runs a link command and keeps everything the linker reports, its inputs
# among it, in LOG, for the release's notices and bill of materials; its
# errors and warnings still reach the build's output: link-log.sh LOG COMMAND...
log=$1
shift
"$@" 2>"$log"
status=$?
grep -E '(error|warning):|^>>> ' "$log" >&2
exit $status
