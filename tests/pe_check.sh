#!/usr/bin/env bash
# Reads the built randexit.exe with binutils and icoutils and checks what a
# user's machine relies on: pe_check.sh EXE OBJDUMP
set -u

exe=$1
objdump=$2
source "$(dirname "$0")/common.sh"

command -v wrestool >/dev/null || skip "wrestool (Debian's icoutils) is not installed"

headers=$("$objdump" -p "$exe") || fail "$objdump cannot read $exe"

# Only DLLs that ship with Windows, and from ADVAPI32 only the tool's own
# CryptoAPI calls and RtlGenRandom (SystemFunction036), which seeds the stack
# protector's guard.
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
[[ $dlls == "advapi32.dll kernel32.dll msvcrt.dll " ]] || flag "imported DLLs: $dlls"
advapi=$(sed -n '/DLL Name: ADVAPI32.dll/,/^$/p' <<<"$headers" | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' | sort | tr '\n' ' ')
want="CryptAcquireContextW CryptDestroyKey CryptGenKey CryptGenRandom CryptReleaseContext CryptSetKeyParam SystemFunction036 "
[[ $advapi == "$want" ]] || flag "ADVAPI32 imports: $advapi"
grep -q 'GetLastError' <<<"$(sed -n '/DLL Name: KERNEL32.dll/,/^$/p' <<<"$headers")" || flag "GetLastError not imported from KERNEL32"

grep -Eq '^Subsystem\s+00000003\s+\(Windows CUI\)' <<<"$headers" || flag "not a console program"
for flag in DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA; do
    grep -Eq "^\s+$flag\$" <<<"$headers" || flag "DllCharacteristics lacks $flag"
done
grep -Eq '^Time/Date\s+Thu Jan  1 00:00:00 1970$' <<<"$headers" || flag "link timestamp set: $(grep Time/Date <<<"$headers")"
"$objdump" -h "$exe" | grep -q ' \.reloc ' || flag "no .reloc section, so ASLR cannot move the image"
"$objdump" -h "$exe" | grep -q ' \.debug' && flag "debug sections left in a release file"

size=$(stat -c %s "$exe")
((size <= 65536)) || flag "size $size bytes, more than 64 KiB"

manifests=$(wrestool -l --type=24 "$exe")
[[ $(wc -l <<<"$manifests") == 1 && $manifests =~ --type=24\ --name=1\  ]] || flag "want one manifest, type 24 id 1: $manifests"
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
grep -Eq '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' <<<"$manifest" || flag "manifest: $manifest"

finish
echo "ok: $exe imports system DLLs only, is a console program with ASLR, DEP and high-entropy VA, $size bytes, with its manifest"
