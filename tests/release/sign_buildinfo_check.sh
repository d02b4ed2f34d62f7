#!/usr/bin/env bash
# The release's .buildinfo under `make sign GPG_KEY=...`, over a small release
# of a .deb, a zip's stand-in and a .buildinfo fixture, with a throwaway key:
# sign_buildinfo_check.sh
# SHA256SUMS leaves the .buildinfo out; signing clearsigns it in place, the
# text unchanged, verifiable with gpgv against the release's key file alone
# by its signer; signing again signs the text again, not the signed file.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
source "$here/gpg_keys.sh"
key=$(key_of release) || exit 1

release=$work/release
mkdir -p "$release" "$work/deb/DEBIAN"
printf 'Package: a\nVersion: 1\nArchitecture: all\nMaintainer: A <maintainers@randexit.org>\nDescription: a\n' \
    >"$work/deb/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip --build "$work/deb" "$release/a.deb" >/dev/null || fail "dpkg-deb --build"
printf 'two\n' >"$release/b.zip"
buildinfo=randexit_1.0.0_amd64.buildinfo
# A line that starts with a dash is dash-escaped in the signed form, and must come back as it was.
printf 'Format: 1.0\nSource: randexit\nVersion: 1.0.0\nBuild-Date: Sat, 19 Dec 2026 18:00:00 +0000\nChecksums-Sha256:\n %s %s a.deb\n-dash: kept\n' \
    "$(sha256sum "$release/a.deb" | cut -d' ' -f1)" "$(stat -c %s "$release/a.deb")" >"$release/$buildinfo"
cp "$release/$buildinfo" "$work/original"

"$here/../../release/release_sums.sh" "$release" || fail "release_sums.sh"
[[ $(cut -d' ' -f3- "$release/SHA256SUMS" | tr '\n' ' ') == "a.deb b.zip " ]] ||
    flag "SHA256SUMS lists $(cut -d' ' -f3- "$release/SHA256SUMS" | tr '\n' ' '), want a.deb b.zip"

signed_text() {  # the text that the clearsigned .buildinfo holds, with gpgv's VALIDSIG signer on stdout
    gpgv --status-fd 3 --keyring "$release/randexit-release-key.gpg" --output "$work/text" "$release/$buildinfo" \
        3>"$work/gpgv.status" >"$work/gpgv.log" 2>&1 || { flag "gpgv does not verify $buildinfo: $(cat "$work/gpgv.log")"; return; }
    awk '$2 == "VALIDSIG" {print $NF}' "$work/gpgv.status"
}
for round in first again; do
    GPG_KEY=$key "$here/../../release/sign_sums.sh" "$release" >"$work/sign.log" 2>&1 ||
        fail "sign_sums.sh ($round): $(cat "$work/sign.log")"
    [[ $(head -1 "$release/$buildinfo") == "-----BEGIN PGP SIGNED MESSAGE-----" ]] || flag "$buildinfo is not clearsigned ($round)"
    count=$(grep -c -- '-----BEGIN PGP SIGNED MESSAGE-----' "$release/$buildinfo")
    [[ $count == 1 ]] || flag "$buildinfo holds $count signed messages ($round), want 1"
    signer=$(signed_text)
    [[ $signer == "$key" ]] || flag "$buildinfo's signer is '$signer', want $key ($round)"
    cmp -s "$work/text" "$work/original" || flag "$buildinfo's signed text is not the unsigned one ($round): $(diff "$work/original" "$work/text")"
    source=$(/usr/bin/python3 -c 'import sys; from debian import deb822; print(deb822.BuildInfo(open(sys.argv[1]))["Source"])' \
        "$release/$buildinfo" 2>&1)
    [[ $source == randexit ]] || flag "python3-debian does not read the signed $buildinfo ($round): $source"
    mode=$(stat -c %a "$release/$buildinfo")
    [[ $mode == 644 ]] || flag "$buildinfo is mode $mode ($round), want 644"
done
# The signature holds nothing a changed byte would keep.
sed -i 's/^Version: 1.0.0$/Version: 6.6.6/' "$release/$buildinfo"
gpgv --keyring "$release/randexit-release-key.gpg" "$release/$buildinfo" >/dev/null 2>&1 &&
    flag "gpgv verifies a $buildinfo whose Version was changed"
finish
