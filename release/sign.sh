#!/usr/bin/env bash
# Signs a copy of a Windows tree's randexit.exe, x64 or ARM64, with
# Authenticode (SHA-256), checks it, and zips it as that tree's zip of the
# release; the build tree's exe stays unsigned, so that its bytes can still
# be compared across builds:
#   sign.sh WINDOWS-TREE OUT-DIR
# OUT-DIR gets randexit.exe, signed, and the zip that holds it.
# The key, from the caller's environment, one of:
#   PKCS12=file.p12 PASSWORD_FILE=file          a PKCS#12 file and its password
#   PKCS11_MODULE=module.so PKCS11_KEY=pkcs11:... CERTS=chain.pem [PASSWORD_FILE=pin]
#                                               a key in hardware, through PKCS#11
# and optionally TIMESTAMP_URL (an RFC 3161 time-stamp server) and CA_FILE
# (the roots to verify against; the system's by default). Passwords are read
# from files only, never taken on a command line, where other users could
# read them.
set -euo pipefail

windows_tree=$1 out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "sign: $*" >&2; exit 1; }

command -v osslsigncode >/dev/null || fail "osslsigncode (Debian package osslsigncode) is not installed"
exe=$windows_tree/randexit.exe
[[ -f $exe ]] || fail "no $exe; make windows first"

key=()
if [[ -n ${PKCS12:-} && -n ${PKCS11_MODULE:-} ]]; then
    fail "give PKCS12 or PKCS11_MODULE, not both"
elif [[ -n ${PKCS12:-} ]]; then
    [[ -f $PKCS12 ]] || fail "no PKCS#12 file $PKCS12"
    [[ -f ${PASSWORD_FILE:-} ]] || fail "PKCS12 needs PASSWORD_FILE, a file that holds its password"
    key=(-pkcs12 "$PKCS12" -readpass "$PASSWORD_FILE")
elif [[ -n ${PKCS11_MODULE:-} ]]; then
    [[ -f $PKCS11_MODULE ]] || fail "no PKCS#11 module $PKCS11_MODULE"
    [[ -n ${PKCS11_KEY:-} ]] || fail "PKCS11_MODULE needs PKCS11_KEY, the key's PKCS#11 URI or id"
    [[ -f ${CERTS:-} ]] || fail "PKCS11_MODULE needs CERTS, the certificate chain in PEM"
    key=(-pkcs11module "$PKCS11_MODULE" -key "$PKCS11_KEY" -certs "$CERTS")
    [[ -n ${PKCS11_ENGINE:-} ]] && key=(-pkcs11engine "$PKCS11_ENGINE" "${key[@]}")
    [[ -n ${PASSWORD_FILE:-} ]] && key+=(-readpass "$PASSWORD_FILE")
else
    fail "no key: give PKCS12 and PASSWORD_FILE, or PKCS11_MODULE, PKCS11_KEY and CERTS"
fi
timestamp=()
[[ -n ${TIMESTAMP_URL:-} ]] && timestamp=(-ts "$TIMESTAMP_URL")
ca_file=${CA_FILE:-/etc/ssl/certs/ca-certificates.crt}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signed=$work/randexit.exe
name=$(/usr/bin/python3 "$here/project.py" "$windows_tree/project.json" name)
osslsigncode sign "${key[@]}" "${timestamp[@]}" -h sha256 -n "$name" -in "$exe" -out "$signed" >"$work/sign.log" 2>&1 ||
    fail "osslsigncode sign failed: $(cat "$work/sign.log")"

# Refuse a signature that does not verify against the roots given, and a
# signed file that is anything but the built one plus its signature.
osslsigncode verify -CAfile "$ca_file" -in "$signed" >"$work/verify.log" 2>&1 ||
    fail "the signature does not verify against $ca_file: $(grep -iE 'fail|error|mismatch' "$work/verify.log" | head -5)"
osslsigncode remove-signature -in "$signed" -out "$work/unsigned.exe" >/dev/null 2>&1 ||
    fail "cannot take the signature off again"
cmp -s "$work/unsigned.exe" "$exe" || fail "the signed file holds more than the built exe and its signature"

rm -rf "$out"
mkdir -p "$out"
cp "$signed" "$out/randexit.exe"
/usr/bin/python3 "$here/package.py" "$windows_tree" "$work/zip" "$out/randexit.exe" >"$work/package.log" 2>&1 ||
    { rm -rf "$out"; fail "$(cat "$work/package.log")"; }
zip=$(echo "$work"/zip/*.zip)
cp "$zip" "$out/"
echo "sign: $out: randexit.exe, signed and verified against $ca_file, and $(basename "$zip") that holds it"
