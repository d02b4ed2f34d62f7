#!/usr/bin/env bash
# `make sign GPG_KEY=...`'s OpenPGP step with throwaway keys made here, over a
# release of two small files: sign_sums_check.sh
# The signature is checked as the README tells a user to, with gpgv and the
# release's key file alone.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
command -v gpg >/dev/null && command -v gpgv >/dev/null && command -v gpgconf >/dev/null ||
    skip "gpg and gpgv (Debian packages gnupg and gpgv) are not installed"

export GNUPGHOME=$work/gnupg
mkdir -m 0700 "$GNUPGHOME"
# Each home's agent is ended, so that none outlives the test.
trap 'GNUPGHOME=$work/gnupg gpgconf --kill all; GNUPGHOME=$work/empty gpgconf --kill all; rm -rf "$work"' EXIT
key_of() {  # key_of NAME: makes a key without a passphrase, prints its fingerprint
    gpg --batch --quiet --passphrase '' --quick-generate-key "$1 <$1@randexit.invalid>" ed25519 sign 1d 2>>"$work/gpg.log"
    gpg --batch --with-colons --list-secret-keys "$1@randexit.invalid" | awk -F: '$1 == "fpr" {print $10; exit}'
}
release_key=$(key_of release)
other_key=$(key_of other)
[[ $release_key =~ ^[0-9A-F]{40}$ && $other_key =~ ^[0-9A-F]{40}$ ]] || fail "no throwaway keys: $(cat "$work/gpg.log")"

release=$work/release
mkdir "$release"
printf 'one\n' >"$release/a.deb"
printf 'two\n' >"$release/b.zip"
(cd "$release" && sha256sum a.deb b.zip >SHA256SUMS)
sign() { "$here/../../packaging/sign_sums.sh" "$release" >"$work/sign.log" 2>&1; }

# Refusals: no key, a key that is not a fingerprint, one that is not in the keyring.
while IFS='|' read -r key why; do
    GPG_KEY=$key sign && flag "signed with GPG_KEY='$key'"
    grep -q "$why" "$work/sign.log" || flag "GPG_KEY='$key' refused without saying '$why': $(cat "$work/sign.log")"
    [[ ! -e $release/SHA256SUMS.asc ]] || fail "a signature was left behind with GPG_KEY='$key'"
done <<EOF_KEYS
|must be the signing key's fingerprint
release@randexit.invalid|must be the signing key's fingerprint
${release_key:0:16}|must be the signing key's fingerprint
0123456789ABCDEF0123456789ABCDEF01234567|no secret key
EOF_KEYS

touch -d @1797595200 "$release/SHA256SUMS"
(umask 077 && GPG_KEY=$release_key sign) || fail "sign_sums.sh: $(cat "$work/sign.log")"
for file in SHA256SUMS.asc randexit-release-key.gpg; do
    [[ $(stat -c '%a %Y' "$release/$file") == "644 1797595200" ]] || flag "$file: mode and time $(stat -c '%a %Y' "$release/$file")"
done
head -1 "$release/SHA256SUMS.asc" | grep -qx -- '-----BEGIN PGP SIGNATURE-----' || flag "SHA256SUMS.asc is not an armored signature"
# The key file is binary, which Debian 12's gpgv needs, and holds the release key alone.
[[ $(head -c 1 "$release/randexit-release-key.gpg") != - ]] || flag "randexit-release-key.gpg is armored"
keys=$(gpg --batch --with-colons --show-keys "$release/randexit-release-key.gpg" | awk -F: '$1 == "pub" {n++} $1 == "fpr" && !f {f = $10} END {print n, f}')
[[ $keys == "1 $release_key" ]] || flag "randexit-release-key.gpg holds: $keys"

# Verified as the README says, in a home of its own that holds no key.
mkdir -m 0700 "$work/empty"
verify() { (cd "$release" && GNUPGHOME=$work/empty gpgv --keyring ./randexit-release-key.gpg SHA256SUMS.asc SHA256SUMS) >"$work/gpgv.log" 2>&1; }
verify || flag "gpgv refuses the signature: $(cat "$work/gpgv.log")"
grep -q "Good signature" "$work/gpgv.log" || flag "gpgv did not say Good signature: $(cat "$work/gpgv.log")"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || flag "sha256sum -c SHA256SUMS"

# One changed byte of SHA256SUMS is refused, and so is a signature by another key.
cp "$release/SHA256SUMS" "$work/sums"
printf 'T' | dd of="$release/SHA256SUMS" bs=1 seek=70 count=1 conv=notrunc status=none
cmp -s "$release/SHA256SUMS" "$work/sums" && fail "the edit changed nothing"
verify && flag "gpgv takes SHA256SUMS with a changed byte"
grep -q "BAD signature" "$work/gpgv.log" || flag "a changed byte was refused without a BAD signature: $(cat "$work/gpgv.log")"
cp "$work/sums" "$release/SHA256SUMS"
gpg --batch --yes --armor --local-user "$other_key" --output "$release/SHA256SUMS.asc" --detach-sign "$release/SHA256SUMS" 2>>"$work/gpg.log"
verify && flag "gpgv takes a signature by another key"
grep -q "No public key" "$work/gpgv.log" || flag "another key's signature was refused without saying why: $(cat "$work/gpgv.log")"

finish
echo "ok: SHA256SUMS signed by the release key, verified by gpgv with the key file alone; a changed byte and another key's signature refused"
