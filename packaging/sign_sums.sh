#!/usr/bin/env bash
# Signs a release's SHA256SUMS with OpenPGP:
#   sign_sums.sh RELEASE-DIR
# RELEASE-DIR gets SHA256SUMS.asc, an armored detached signature of
# SHA256SUMS by the key GPG_KEY (its fingerprint) from gpg's keyring in
# GNUPGHOME (gpg's default where unset), and randexit-release-key.gpg, that
# key's public part in binary form: Debian 12's gpgv reads no armored keyring.
# The signature is checked with gpgv against that file alone before the
# script ends. A signature holds the time it was made, so SHA256SUMS.asc is
# the one file of a release that a rebuild does not give back.
set -euo pipefail

release=$1
fail() { echo "sign_sums: $*" >&2; exit 1; }

command -v gpg >/dev/null && command -v gpgv >/dev/null || fail "gpg and gpgv (Debian packages gnupg and gpgv) are needed"
[[ ${GPG_KEY:-} =~ ^(0x)?[0-9A-Fa-f]{40}$ ]] ||
    fail "GPG_KEY must be the signing key's fingerprint, 40 hex digits (gpg --list-secret-keys --with-colons shows it), not '${GPG_KEY:-}'"
fingerprint=${GPG_KEY#0x}
[[ -f $release/SHA256SUMS ]] || fail "no $release/SHA256SUMS; make package makes it"
gpg --batch --list-secret-keys "$fingerprint" >/dev/null 2>&1 ||
    fail "no secret key $fingerprint in ${GNUPGHOME:-~/.gnupg}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gpg --batch --yes --armor --local-user "$fingerprint" --output "$work/SHA256SUMS.asc" \
    --detach-sign "$release/SHA256SUMS" >"$work/gpg.log" 2>&1 || fail "gpg could not sign: $(cat "$work/gpg.log")"
gpg --batch --export --export-options export-minimal --output "$work/randexit-release-key.gpg" "$fingerprint" \
    >>"$work/gpg.log" 2>&1 || fail "gpg could not export the key: $(cat "$work/gpg.log")"
# The key file holds that key alone, and the signature verifies against it.
exported=$(gpg --batch --with-colons --show-keys "$work/randexit-release-key.gpg" | awk -F: '$1 == "fpr" {print $10; exit}')
[[ ${exported^^} == "${fingerprint^^}" ]] || fail "the exported key is $exported, not $fingerprint"
gpgv --keyring "$work/randexit-release-key.gpg" "$work/SHA256SUMS.asc" "$release/SHA256SUMS" >"$work/gpgv.log" 2>&1 ||
    fail "the signature does not verify against the exported key: $(cat "$work/gpgv.log")"

epoch=$(stat -c %Y "$release/SHA256SUMS")
for file in SHA256SUMS.asc randexit-release-key.gpg; do
    chmod 0644 "$work/$file"
    touch -d "@$epoch" "$work/$file"
    mv "$work/$file" "$release/$file"
done
echo "sign_sums: $release: SHA256SUMS.asc by $fingerprint, and its public key in randexit-release-key.gpg"
