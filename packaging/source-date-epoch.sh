#!/usr/bin/env bash
# Prints the time every file of a release carries, so that its bytes depend on
# the sources alone: the caller's SOURCE_DATE_EPOCH, else the last commit's
# time, else the changelog's newest entry: source-date-epoch.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    echo "$SOURCE_DATE_EPOCH"
elif git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" log -1 --format=%ct
else
    # The trailer of the newest entry: " -- Name <address>  Fri, 18 Dec 2026 12:00:00 +0000".
    date -d "$(sed -n 's/^ -- .*>  //p' "$source_dir/docs/changelog" | head -n 1)" +%s
fi
