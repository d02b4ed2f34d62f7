#!/usr/bin/env bash
# Writes a release's SHA256SUMS, the SHA-256 of every file the release
# publishes, in the folders below it too (manifests/), in name order:
#   release_sums.sh RELEASE-DIR
# Left out are SHA256SUMS itself, what signing adds after it
# (SHA256SUMS.asc, randexit-release-key.gpg) and the .buildinfo, a record of
# one build that no rebuild gives back byte for byte. A signed release is refused:
# new sums would leave its signature over the old ones, so it is signed
# again instead (make sign).
set -euo pipefail

release=$1
[[ -d $release ]] || { echo "release_sums: no release $release" >&2; exit 1; }
[[ ! -e $release/SHA256SUMS.asc ]] ||
    { echo "release_sums: $release is signed; sign it again (make sign GPG_KEY=...) to change what it holds" >&2; exit 1; }
cd "$release"
sums=$(find . -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc ! -name randexit-release-key.gpg ! -name '*.buildinfo' -printf '%P\0' |
    LC_ALL=C sort -z | xargs -0 --no-run-if-empty sha256sum --)
[[ -n $sums ]] || { echo "release_sums: $release holds no file" >&2; exit 1; }
printf '%s\n' "$sums" >SHA256SUMS
chmod 0644 SHA256SUMS
# It carries the release's time, as every file it lists does.
first=$(head -1 SHA256SUMS | cut -d' ' -f3-)
[[ -z $first ]] || touch -r "$first" SHA256SUMS
