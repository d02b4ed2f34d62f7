# Sourced, after common.sh, by the tests that sign with OpenPGP: skips where
# gpg is missing; GNUPGHOME, a home of the test's own in the work folder, and
# $work/empty, an empty home for gpgv to check with the key file alone; both
# homes' agents end with the test; key_of NAME makes a throwaway key.

command -v gpg >/dev/null && command -v gpgv >/dev/null && command -v gpgconf >/dev/null ||
    skip "gpg and gpgv (Debian packages gnupg and gpgv) are not installed"
export GNUPGHOME=$work/gnupg
mkdir -m 0700 "$GNUPGHOME" "$work/empty"
trap 'GNUPGHOME=$work/gnupg gpgconf --kill all; GNUPGHOME=$work/empty gpgconf --kill all; rm -rf "$work"' EXIT

# Makes a key NAME <NAME@randexit.invalid> without a passphrase, valid for a
# day, and prints its fingerprint; the test fails when gpg makes none.
key_of() {
    local fingerprint
    gpg --batch --quiet --passphrase '' --quick-generate-key "$1 <$1@randexit.invalid>" ed25519 sign 1d 2>>"$work/gpg.log"
    fingerprint=$(gpg --batch --with-colons --list-secret-keys "$1@randexit.invalid" 2>>"$work/gpg.log" |
        awk -F: '$1 == "fpr" {print $10; exit}')
    [[ $fingerprint =~ ^[0-9A-F]{40}$ ]] || fail "no throwaway key $1: $(cat "$work/gpg.log")"
    echo "$fingerprint"
}
