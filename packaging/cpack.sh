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

SOURCE_DATE_EPOCH=$("$(dirname "$0")/source-date-epoch.sh" "$source_dir")
export SOURCE_DATE_EPOCH TZ=UTC
umask 022
cd "$build_dir"
exec "$cpack" "$@"
