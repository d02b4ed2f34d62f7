#!/usr/bin/env bash
# The built randexit.exe read back out of the file with Debian's python3-pefile
# (objdump reads neither the load configuration nor the debug directory) and
# held to the linker's maps and record and the disassembled code, and Control
# Flow Guard read from how the tool's own objects were compiled and what that
# did to them (PROCESSOR: x86_64 or aarch64):
#   pe_check.sh EXE VERSION PROCESSOR MAP MSVC-MAP LINK-RECORD COMPILE-COMMANDS-JSON NM OBJDUMP OBJECT...
set -u

exe=$1
version=$2
processor=$3
link_map=$4
msvc_map=$5
link_record=$6
compile_commands=$7
nm=$8
objdump=$9
shift 9
objects=("$@")
source "$(dirname "$0")/../common.sh"

# Debian's interpreter, which has Debian's pefile, not a version manager's.
python=/usr/bin/python3
[[ -x $python ]] || skip "/usr/bin/python3 is not installed"
"$python" -c 'import pefile' 2>/dev/null || skip "pefile is not installed (Debian package python3-pefile)"
"$python" "$(dirname "$0")/pe_check.py" "$exe" "$version" "$processor" "$link_map" "$msvc_map" "$link_record" "$objdump" ||
    flag "the file, above"

# The linker marks the file GUARD_CF however its objects were compiled; only
# objects compiled with -mguard=cf check their indirect calls. So every object
# of the tool must be, and the CryptoAPI session, whose calls all go through
# its table, must call through the guard: on x86-64 by its dispatch pointer,
# on ARM64 by its check pointer.
commands=$(compile_flags "$compile_commands" randexit randexit_code randexit_windows_runtime randexit_windows_start \
    randexit_windows_constructors)
[[ -n $commands ]] || flag "no compile command of the tool in $compile_commands"
while read -r source flags; do
    for wanted in -mguard=cf -fstack-protector-strong; do
        [[ " $flags " == *" $wanted "* ]] || flag "$source compiled without $wanted"
    done
done <<<"$commands"
session=$(printf '%s\n' "${objects[@]}" | grep '/random_bytes\.cpp\.obj$')
[[ -n $session ]] || flag "no object of the CryptoAPI session among: ${objects[*]}"
case $processor in
x86_64) guard_pointer=__guard_dispatch_icall_fptr ;;
aarch64) guard_pointer=__guard_check_icall_fptr ;;
*) fail "unknown processor $processor" ;;
esac
"$nm" -u "$session" | grep -qw "$guard_pointer" ||
    flag "the CryptoAPI session's calls through its table are not checked (no $guard_pointer)"

finish
echo "ok: Control Flow Guard in every object of the tool, its table calls checked"
