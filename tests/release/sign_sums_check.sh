#!/usr/bin/env bash
# `make sign GPG_KEY=...`'s OpenPGP step with throwaway keys made here, over a
# release of a small .deb and a zip's stand-in: sign_sums_check.sh
# What it refuses to sign (a release SHA256SUMS does not describe, a .deb that
# names a placeholder, a key file with another key), and the signature,
# checked with gpgv and the release's key file alone, by its signer.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
source "$here/gpg_keys.sh"
release_key=$(key_of release) || exit 1
other_key=$(key_of other) || exit 1

release=$work/release
mkdir "$release"
# make_deb MAINTAINER HOMEPAGE: the release's .deb, naming them.
make_deb() {
    rm -rf "$work/deb"
    mkdir -p "$work/deb/DEBIAN"
    printf 'Package: a\nVersion: 1\nArchitecture: all\nMaintainer: %s\nHomepage: %s\nDescription: a\n' "$1" "$2" \
        >"$work/deb/DEBIAN/control"
    dpkg-deb --root-owner-group -Zgzip --build "$work/deb" "$release/a.deb" >/dev/null || fail "dpkg-deb --build"
    (cd "$release" && sha256sum a.deb b.zip >SHA256SUMS)
}
printf 'two\n' >"$release/b.zip"
make_deb "A <maintainers@randexit.org>" https://randexit.org/
sign() { "$here/../../release/sign_sums.sh" "$release" >"$work/sign.log" 2>&1; }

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

# Refusals of a release that is not what it would publish: SHA256SUMS that
# does not match a file, or lists not every file (manifests written after
# it), and a .deb whose maintainer or home page (the address) is a
# placeholder, or a URL that parsers read as different hosts or is malformed.
while IFS='|' read -r what address why; do
    case $what in
    changed) printf 'three\n' >"$release/b.zip" ;;
    unlisted) mkdir -p "$release/manifests" && printf '{}\n' >"$release/manifests/x.json" ;;
    maintainer) make_deb "$address" https://randexit.org/ ;;
    homepage) make_deb "A <maintainers@randexit.org>" "$address" ;;
    esac
    [[ -z $address ]] || [[ $(dpkg-deb -f "$release/a.deb" "${what^}") == "$address" ]] ||
        fail "the .deb's ${what^} is not $address: $(dpkg-deb -f "$release/a.deb" "${what^}")"
    GPG_KEY=$release_key sign && flag "signed a release with $what $address"
    grep -qF "$why" "$work/sign.log" || flag "$what $address refused without saying '$why': $(cat "$work/sign.log")"
    [[ ! -e $release/SHA256SUMS.asc ]] || fail "a signature was left behind with $what $address"
    rm -rf "$release/manifests"
    printf 'two\n' >"$release/b.zip"
    make_deb "A <maintainers@randexit.org>" https://randexit.org/
done <<EOF_RELEASES
changed||SHA256SUMS does not match the release's files
unlisted||SHA256SUMS does not list manifests/x.json
maintainer|A <maintainers@randexit.invalid>|a.deb's Maintainer 'A <maintainers@randexit.invalid>' is a placeholder
homepage|https://192.0.2.1/|a.deb's Homepage 'https://192.0.2.1/' is a placeholder
homepage|https://a@b@example.com/|is a placeholder: its authority a@b@example.com holds user information
homepage|https://example.com\@dl.randexit.org/|is a placeholder: its authority example.com\@dl.randexit.org holds a backslash
homepage|https://exa%6dple.com/|is a placeholder: its authority exa%6dple.com holds a %-escape
homepage|https://ｅxample.com/|is a placeholder: its authority ｅxample.com holds a character that is not ASCII
homepage|https://randexit.org:99999/|is a placeholder: its port 99999 is not a number from 0 to 65535
EOF_RELEASES

# A key file that would hold another primary key beside the release key is
# refused: here gpg's export, wrapped, adds the other key after it.
mkdir "$work/bin"
real_gpg=$(command -v gpg)
cat >"$work/bin/gpg" <<EOF_GPG
#!/bin/bash
"$real_gpg" "\$@" || exit
out= export=
while ((\$# > 0)); do
    case \$1 in --export) export=1 ;; --output) out=\$2 ;; esac
    shift
done
[[ -z \$export || -z \$out ]] || "$real_gpg" --batch --export "$other_key" >>"\$out"
EOF_GPG
chmod +x "$work/bin/gpg"
PATH=$work/bin:$PATH GPG_KEY=$release_key sign && flag "signed with a key file that holds another key"
grep -q "must hold exactly one primary key, $release_key; it holds: $release_key $other_key" "$work/sign.log" ||
    flag "a key file with two keys refused without naming both: $(cat "$work/sign.log")"
[[ ! -e $release/SHA256SUMS.asc ]] || fail "a signature was left behind with two keys"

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
tail -1 "$work/sign.log" | grep -qx "sign_sums: publish with the release, on the home page and in README.md: release key fingerprint $release_key" ||
    flag "the fingerprint line to publish is not the last: $(cat "$work/sign.log")"

# Verified as the README says, in a home of its own that holds no key.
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
