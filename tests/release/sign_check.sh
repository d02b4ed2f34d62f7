#!/usr/bin/env bash
# `make sign`'s signing step with a throwaway CA and code-signing certificate
# made here, and the bill of materials of a release that holds the signed zip:
#   sign_check.sh WINDOWS-TREE CMAKE WINE-RUN PREFIX
# CMAKE is the cmake that configured the tree.
set -u

tree=$1
cmake=$2
wine_run=$3
prefix=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
source "$here/../windows/wine_batch.sh"

command -v osslsigncode >/dev/null || skip "osslsigncode (Debian package osslsigncode) is not installed"
command -v openssl >/dev/null || skip "openssl is not installed"
exe=$tree/randexit.exe
sign() { "$here/../../release/sign.sh" "$tree" "$@"; }

# The throwaway CA and a code-signing certificate it issued, in a PKCS#12 file
# whose password is in a file.
cd "$work" || fail "no work folder"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=randexit test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign >openssl.log 2>&1 ||
    fail "openssl: $(cat openssl.log)"
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=randexit test signer" >>openssl.log 2>&1
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile signer.ext \
    -out signer.pem >>openssl.log 2>&1 || fail "openssl: $(cat openssl.log)"
printf 'throwaway password\n' >password
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 -passout file:password \
    >>openssl.log 2>&1 || fail "openssl: $(cat openssl.log)"

# Refusals: no key, two keys, and a signature that the roots given do not trust.
for refusal in "no key" "two keys" "untrusted"; do
    case $refusal in
    "no key") (unset PKCS12 PKCS11_MODULE; sign out) >refusal.log 2>&1 ;;
    "two keys") PKCS12=signer.p12 PASSWORD_FILE=password PKCS11_MODULE=/dev/null sign out >refusal.log 2>&1 ;;
    untrusted) PKCS12=signer.p12 PASSWORD_FILE=password sign out >refusal.log 2>&1 ;;
    esac
    (($? != 0)) || fail "sign went ahead with $refusal"
    [[ ! -e $work/out/randexit.exe ]] || fail "sign left a signed exe behind with $refusal"
done
grep -q 'does not verify' refusal.log || fail "the untrusted signature was refused without saying why: $(cat refusal.log)"

PKCS12=signer.p12 PASSWORD_FILE=password CA_FILE=ca.pem sign out >sign.log 2>&1 || fail "sign: $(cat sign.log)"
signed=$work/out/randexit.exe
grep -q 'throwaway password' sign.log && fail "the password reached the output"

osslsigncode verify -CAfile ca.pem -in "$signed" >verify.log 2>&1 || fail "does not verify against the CA: $(cat verify.log)"
osslsigncode verify -CAfile /etc/ssl/certs/ca-certificates.crt -in "$signed" >/dev/null 2>&1 &&
    fail "verifies against the system's roots, which never issued it"
cp "$signed" flipped.exe
# One byte of the code, well inside .text, changed.
printf '\x00' | dd of=flipped.exe bs=1 seek=4096 count=1 conv=notrunc status=none
cmp -s flipped.exe "$signed" && printf '\x01' | dd of=flipped.exe bs=1 seek=4096 count=1 conv=notrunc status=none
osslsigncode verify -CAfile ca.pem -in flipped.exe >/dev/null 2>&1 && fail "a flipped byte still verifies"
osslsigncode remove-signature -in "$signed" -out unsigned.exe >/dev/null 2>&1 || fail "remove-signature failed"
cmp unsigned.exe "$exe" || fail "without its signature the file is not the build tree's exe"
cmp -s "$signed" "$exe" && fail "the build tree's exe was signed in place"

# The zip holds the signed exe.
zips=("$work"/out/randexit-*-"$(/usr/bin/python3 "$here/../../release/project.py" "$tree/project.json" --name zip)".zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || fail "not one zip beside the signed exe: ${zips[*]}"
mkdir unzipped && (cd unzipped && "$cmake" -E tar xf "${zips[0]}")
cmp unzipped/*/randexit.exe "$signed" || fail "the zip does not hold the signed exe"

# The bill of materials of a release holding the signed zip says it is
# signed: the exe derives from the unsigned one, by its hash, and
# osslsigncode is a tool; sbom_check.py checks that against the zip.
mkdir release && cp "${zips[0]}" release/
/usr/bin/python3 "$here/../../release/sbom.py" release/randexit.cdx.json 1700000000 "release/$(basename "${zips[0]}")" \
    "$tree/project.json" "$signed" >sbom.log 2>&1 || fail "sbom.py over the signed zip: $(cat sbom.log)"
/usr/bin/python3 "$here/sbom_check.py" release "$tree/project.json" || fail "the signed release's bill of materials, above"
/usr/bin/python3 - release/randexit.cdx.json "$(sha256sum <"$exe" | cut -d' ' -f1)" <<'PY' || fail "the bill does not name the unsigned exe's hash"
import json, sys
bom = json.load(open(sys.argv[1]))
program = bom["components"][0]["components"][0]
sys.exit(0 if [h["content"] for a in program["pedigree"]["ancestors"] for h in a["hashes"]] == [sys.argv[2]] else 1)
PY
# Unsigned, the same zip's exe has no ancestor, and osslsigncode signed nothing.
/usr/bin/python3 "$here/../../release/sbom.py" unsigned.cdx.json 1700000000 "release/$(basename "${zips[0]}")" \
    "$tree/project.json" "$exe" >sbom.log 2>&1 || fail "sbom.py over the unsigned exe: $(cat sbom.log)"
grep -q -e '"pedigree"' -e '"osslsigncode"' unsigned.cdx.json && fail "the unsigned exe's bill says it is signed"

# The signed exe still draws numbers, as a batch file sees them.
status_of "$(windows_path "$signed")"
well_formed "$status" || fail "the signed exe under Wine: status $status"

finish
echo "ok: signed, verified against the throwaway CA only, a flipped byte fails, the unsigned bytes come back, number $status under Wine"
