#!/usr/bin/env bash
# The README's commands for checking a release, taken from it as written (the
# sh block after its release-check marker), run over a signed release and
# over copies an attacker changed:
#   verify_release_check.sh [RELEASE-DIR]
# RELEASE-DIR is a release that make sign signed, its key's fingerprint in
# FINGERPRINT; without it, a small release made here (a real .deb, a zip's
# stand-in, manifests) is signed by sign_sums.sh with a throwaway key.
# The attacker's key is a throwaway key made here.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
source "$here/gpg_keys.sh"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"

readme=$here/../../README.md
block=$(awk '/^<!-- release-check:/ { marked = 1; next }
             marked && !inside { if ($0 == "```sh") { inside = 1; next } exit }
             inside && /^```$/ { exit } inside' "$readme")
[[ -n $block ]] || fail "no sh block right after the release-check marker in $readme"

attacker=$(key_of attacker) || exit 1
gpg --batch --export "$attacker" >"$work/attacker.gpg" 2>>"$work/gpg.log" || fail "cannot export the attacker's key"

built=$work/built
if (($# > 0)); then
    [[ -f $1/SHA256SUMS.asc ]] || skip "$1 is not signed (make sign GPG_KEY=...)"
    [[ ${FINGERPRINT:-} =~ ^[0-9A-F]{40}$ ]] || fail "FINGERPRINT must be the release key's fingerprint, not '${FINGERPRINT:-}'"
    cp -a "$1" "$built"
else
    FINGERPRINT=$(key_of release) || exit 1
    # A signing subkey, as a release key often has, signs in the primary's
    # stead: the signer to check is the primary key VALIDSIG names last.
    gpg --batch --quiet --passphrase '' --quick-add-key "$FINGERPRINT" ed25519 sign 1d 2>>"$work/gpg.log" ||
        fail "cannot add a signing subkey: $(cat "$work/gpg.log")"
    mkdir -p "$work/deb/DEBIAN" "$work/deb/usr/bin" "$built/manifests/scoop"
    printf '#!/bin/sh\necho 7\n' >"$work/deb/usr/bin/randexit"
    printf 'Package: randexit\nVersion: 1.0.0\nArchitecture: amd64\nMaintainer: Fixture <maintainers@randexit.org>\nDescription: fixture\n' \
        >"$work/deb/DEBIAN/control"
    dpkg-deb --root-owner-group -Zgzip --build "$work/deb" "$built/randexit_1.0.0_amd64.deb" >/dev/null || fail "dpkg-deb --build"
    printf 'zip\n' >"$built/randexit-1.0.0-win64.zip"
    printf 'randexit 1.0.0\n' >"$built/latest-version.txt"
    printf '{"url": "https://dl.randexit.org/randexit-1.0.0-win64.zip", "hash": "%s"}\n' \
        "$(sha256sum "$built/randexit-1.0.0-win64.zip" | cut -d' ' -f1)" >"$built/manifests/scoop/randexit.json"
    "$here/../../release/release_sums.sh" "$built" || fail "release_sums.sh"
    GPG_KEY=$FINGERPRINT "$here/../../release/sign_sums.sh" "$built" >"$work/sign.log" 2>&1 || fail "sign_sums.sh: $(cat "$work/sign.log")"
fi
export FINGERPRINT
debs=("$built"/*.deb)
[[ -f ${debs[0]} ]] || fail "no .deb in the release"
deb=$(basename "${debs[0]}")

# check DIR: the README's block in DIR, its output in $work/out and $work/err.
check() { (cd "$1" && GNUPGHOME=$work/empty sh -c "$block") >"$work/out" 2>"$work/err"; }
# resign DIR: SHA256SUMS of DIR's files as they are now, signed by the attacker.
resign() {
    (cd "$1" && sha256sum -- $(cut -d' ' -f3- SHA256SUMS) >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS) ||
        fail "cannot write the attacker's SHA256SUMS"
    gpg --batch --yes --armor --local-user "$attacker" --output "$1/SHA256SUMS.asc" --detach-sign "$1/SHA256SUMS" 2>>"$work/gpg.log" ||
        fail "cannot sign as the attacker"
}
# tamper DIR: one byte of the .deb changed.
tamper() {
    printf '\377' | dd of="$1/$deb" bs=1 seek=200 count=1 conv=notrunc status=none
    cmp -s "$1/$deb" "$built/$deb" && fail "the edit of $deb changed nothing"
}
# old_check DIR: the check the README gave before, gpgv with the key file alone.
old_check() { (cd "$1" && GNUPGHOME=$work/empty gpgv --keyring ./randexit-release-key.gpg SHA256SUMS.asc SHA256SUMS) >/dev/null 2>&1; }

# The release as built passes, and every file SHA256SUMS names was checked.
check "$built" || flag "the README's check refuses the release as built: $(cat "$work/out" "$work/err")"
[[ $(grep -c ': OK$' "$work/out") == $(wc -l <"$built/SHA256SUMS") ]] ||
    flag "not every file of SHA256SUMS was checked: $(cat "$work/out")"
grep -q '^[0-9a-f]\{64\}  manifests/' "$built/SHA256SUMS" || flag "SHA256SUMS does not cover the manifests"
grep -qx '[0-9a-f]\{64\}  latest-version.txt' "$built/SHA256SUMS" || flag "SHA256SUMS does not cover latest-version.txt"

# Each attack: how the copy is made, and what the README's check must print when it refuses.
#   case        stdout holds (empty: it stops before sha256sum)
while read -r case want; do
    dir=$work/$case
    cp -a "$built" "$dir"
    case $case in
    changed-byte)
        tamper "$dir" ;;
    key-added)
        # Nothing else changed: a key file that is not the published one is refused all the same.
        cat "$built/randexit-release-key.gpg" "$work/attacker.gpg" >"$dir/randexit-release-key.gpg" ;;
    key-appended | key-prepended)
        tamper "$dir"
        resign "$dir"
        if [[ $case == key-appended ]]; then
            cat "$built/randexit-release-key.gpg" "$work/attacker.gpg" >"$dir/randexit-release-key.gpg"
        else
            cat "$work/attacker.gpg" "$built/randexit-release-key.gpg" >"$dir/randexit-release-key.gpg"
        fi
        [[ $(gpg --batch --with-colons --show-keys "$dir/randexit-release-key.gpg" | grep -c '^pub:') == 2 ]] ||
            fail "$case: the key file does not hold both keys"
        old_check "$dir" || fail "$case: the attacker's signature does not even pass gpgv alone" ;;
    set-swapped)
        tamper "$dir"
        resign "$dir"
        cp "$work/attacker.gpg" "$dir/randexit-release-key.gpg"
        old_check "$dir" || fail "$case: the attacker's set does not even pass gpgv alone" ;;
    file-missing)
        rm "$dir/$deb" ;;
    manifests-rewritten)
        # Every manifest that names a zip downloads another, with that zip's hash.
        evil=$(printf 'evil\n' | sha256sum | cut -d' ' -f1)
        rewritten=()
        while read -r manifest; do
            sed -i -E "s,https://[^\" ]*\.zip,https://attacker.net/evil.zip,g; s,[0-9A-Fa-f]{64},$evil,g" "$dir/$manifest"
            cmp -s "$dir/$manifest" "$built/$manifest" || rewritten+=("$manifest")
        done < <(cd "$dir" && find manifests -type f | sort)
        grep -q 'attacker.net/evil.zip' "$dir"/manifests/scoop/randexit.json || fail "$case: Scoop's manifest was not rewritten"
        want=$(printf '%s: FAILED,' "${rewritten[@]}") ;;
    *) fail "no attack $case" ;;
    esac
    if check "$dir"; then
        flag "the README's check takes the release with $case: $(cat "$work/out")"
        continue
    fi
    if [[ $want == - ]]; then
        [[ ! -s $work/out ]] || flag "$case: the check did not stop at the signer: $(cat "$work/out")"
    else
        IFS=, read -r -a lines <<<"$want"
        for line in "${lines[@]}"; do
            grep -qxF "$line" "$work/out" || flag "$case: the check did not say '$line': $(cat "$work/out" "$work/err")"
        done
    fi
done <<EOF
changed-byte $deb: FAILED
key-added -
key-appended -
key-prepended -
set-swapped -
file-missing $deb: FAILED open or read
manifests-rewritten
EOF

finish
echo "ok: the README's check takes the release as built and refuses a changed .deb, an added key, a swapped set, a missing file and rewritten manifests"
