#!/usr/bin/env bash
# Runs CPack in a build tree so that the package's bytes depend on the sources
# alone: packaging/cpack.sh SOURCE-DIR BUILD-DIR [CPACK-ARGUMENT...]
#   - SOURCE_DATE_EPOCH, the time every file in the package carries: the
#     caller's, else the last commit's, else the changelog's last entry;
#   - umask 022, since CPack creates the package's folders with the umask's
#     modes (0700 under 077);
#   - TZ=UTC, since a zip's DOS times are local times.
# CPACK names the cpack to run (the one that configured the tree, for tests).
set -euo pipefail

source_dir=$1
build_dir=$2
shift 2
cpack=${CPACK:-cpack}

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
    else
        # The trailer of the newest entry: " -- Name <address>  Fri, 18 Dec 2026 12:00:00 +0000".
        date=$(sed -n 's/^ -- .*>  //p' "$source_dir/docs/changelog" | head -n 1)
        SOURCE_DATE_EPOCH=$(date -d "$date" +%s)
    fi
fi
export SOURCE_DATE_EPOCH TZ=UTC
umask 022
cd "$build_dir"
exec "$cpack" "$@"
