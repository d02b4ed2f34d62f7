#!/usr/bin/env bash
# Signs a release's SHA256SUMS with OpenPGP:
#   sign_sums.sh RELEASE-DIR
# RELEASE-DIR gets SHA256SUMS.asc, an armored detached signature of
# SHA256SUMS by the key GPG_KEY (its fingerprint) from gpg's keyring in
# GNUPGHOME (gpg's default where unset), and randexit-release-key.gpg, that
# key's public part in binary form: Debian 12's gpgv reads no armored keyring.
# The release's .buildinfo, which SHA256SUMS leaves out, is clearsigned in
# place by the same key, as Debian signs its .buildinfo files.
# Signing is the step that makes a release publishable, so it refuses one
# that SHA256SUMS does not describe (a file changed, or one it does not list,
# as manifests written after it would be) and one whose .debs name a
# placeholder home page or maintainer (placeholder.py). The key file must
# hold exactly one primary key, GPG_KEY's, and the signature is checked with
# gpgv against that file alone, by the signer's fingerprint, before the
# script ends; the line to publish with the release, which names that
# fingerprint, is printed last. A signature holds the time it was made, so
# SHA256SUMS.asc is the one file of a release that a rebuild does not give back.
set -euo pipefail

release=$1
fail() { echo "sign_sums: $*" >&2; exit 1; }

command -v gpg >/dev/null && command -v gpgv >/dev/null || fail "gpg and gpgv (Debian packages gnupg and gpgv) are needed"
[[ ${GPG_KEY:-} =~ ^(0x)?[0-9A-Fa-f]{40}$ ]] ||
    fail "GPG_KEY must be the signing key's fingerprint, 40 hex digits (gpg --list-secret-keys --with-colons shows it), not '${GPG_KEY:-}'"
fingerprint=${GPG_KEY#0x}
[[ -f $release/SHA256SUMS ]] || fail "no $release/SHA256SUMS; make package makes it"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# SHA256SUMS describes the release exactly: every file it names is as it
# says, and every file the release publishes is named.
(cd "$release" && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1) ||
    fail "$release/SHA256SUMS does not match the release's files; make package (or make manifests) writes it again"
unlisted=$(cd "$release" && find . -type f ! -name SHA256SUMS ! -name SHA256SUMS.asc ! -name randexit-release-key.gpg ! -name '*.buildinfo' -printf '%P\n' |
    LC_ALL=C sort | LC_ALL=C comm -23 - <(cut -d' ' -f3- SHA256SUMS | LC_ALL=C sort))
[[ -z $unlisted ]] || fail "SHA256SUMS does not list $(echo $unlisted); make package (or make manifests) writes it again"
# No placeholder address is published in a package.
for deb in "$release"/*.deb; do
    [[ -e $deb ]] || continue
    for field in Maintainer Homepage; do
        value=$(dpkg-deb -f "$deb" "$field") || fail "cannot read $field of $deb"
        [[ -z $value ]] || /usr/bin/python3 "$here/placeholder.py" "$(basename "$deb")'s $field" "$value" 2>"$work/placeholder.log" ||
            fail "$(cat "$work/placeholder.log")"
    done
done
gpg --batch --list-secret-keys "$fingerprint" >/dev/null 2>&1 ||
    fail "no secret key $fingerprint in ${GNUPGHOME:-~/.gnupg}"

gpg --batch --yes --armor --local-user "$fingerprint" --output "$work/SHA256SUMS.asc" \
    --detach-sign "$release/SHA256SUMS" >"$work/gpg.log" 2>&1 || fail "gpg could not sign: $(cat "$work/gpg.log")"
gpg --batch --export --export-options export-minimal --output "$work/randexit-release-key.gpg" "$fingerprint" \
    >>"$work/gpg.log" 2>&1 || fail "gpg could not export the key: $(cat "$work/gpg.log")"
# The key file holds exactly one primary key, GPG_KEY's (a subkey's
# fingerprint would export its primary key), and the signature verifies
# against it with that key as the signer, as a user checks it.
primaries=$(gpg --batch --with-colons --show-keys "$work/randexit-release-key.gpg" |
    awk -F: '$1 == "pub" {pub = 1; next} pub && $1 == "fpr" {print $10; pub = 0}')
[[ $primaries == "${fingerprint^^}" ]] ||
    fail "the key file must hold exactly one primary key, $fingerprint; it holds: $(echo ${primaries:-nothing})"
gpgv --status-fd 3 --keyring "$work/randexit-release-key.gpg" "$work/SHA256SUMS.asc" "$release/SHA256SUMS" \
    3>"$work/gpgv.status" >"$work/gpgv.log" 2>&1 ||
    fail "the signature does not verify against the exported key: $(cat "$work/gpgv.log")"
signer=$(awk '$2 == "VALIDSIG" {print $NF}' "$work/gpgv.status")
[[ $signer == "${fingerprint^^}" ]] || fail "the signature's key is ${signer:-none}, not $fingerprint"

# The .buildinfo, clearsigned: it is signed anew from its unsigned text when
# the release is signed again.
buildinfos=()
for buildinfo in "$release"/*.buildinfo; do
    [[ -f $buildinfo ]] || continue
    name=$(basename "$buildinfo")
    if head -1 "$buildinfo" | grep -qx -- '-----BEGIN PGP SIGNED MESSAGE-----'; then
        gpg --batch --decrypt --output "$work/$name.text" "$buildinfo" >>"$work/gpg.log" 2>&1 ||
            fail "cannot take the signature off $name: $(cat "$work/gpg.log")"
    else
        cp "$buildinfo" "$work/$name.text"
    fi
    gpg --batch --yes --local-user "$fingerprint" --output "$work/$name" --clearsign "$work/$name.text" \
        >>"$work/gpg.log" 2>&1 || fail "gpg could not clearsign $name: $(cat "$work/gpg.log")"
    gpgv --status-fd 3 --keyring "$work/randexit-release-key.gpg" "$work/$name" 3>"$work/gpgv.status" >"$work/gpgv.log" 2>&1 ||
        fail "the signature of $name does not verify against the exported key: $(cat "$work/gpgv.log")"
    [[ $(awk '$2 == "VALIDSIG" {print $NF}' "$work/gpgv.status") == "${fingerprint^^}" ]] ||
        fail "$name's signature is not by $fingerprint"
    buildinfos+=("$name")
done

epoch=$(stat -c %Y "$release/SHA256SUMS")
for file in SHA256SUMS.asc randexit-release-key.gpg "${buildinfos[@]}"; do
    chmod 0644 "$work/$file"
    touch -d "@$epoch" "$work/$file"
    mv "$work/$file" "$release/$file"
done
echo "sign_sums: $release: SHA256SUMS.asc by $fingerprint, and its public key in randexit-release-key.gpg"
echo "sign_sums: publish with the release, on the home page and in README.md: release key fingerprint ${fingerprint^^}"
