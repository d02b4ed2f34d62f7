#!/usr/bin/env bash
# The built randexit.exe read back out of the file with Debian's python3-pefile
# (objdump reads neither the load configuration nor the debug directory) and
# held to the linker's map and the disassembled code, and Control Flow Guard
# read from how the tool's own objects were compiled and what that did to them:
#   pe_check.sh EXE VERSION MAP COMPILE-COMMANDS-JSON NM OBJDUMP OBJECT...
set -u

exe=$1
version=$2
link_map=$3
compile_commands=$4
nm=$5
objdump=$6
shift 6
objects=("$@")
source "$(dirname "$0")/../common.sh"

# Debian's interpreter, which has Debian's pefile, not a version manager's.
python=/usr/bin/python3
[[ -x $python ]] || skip "/usr/bin/python3 is not installed"
"$python" -c 'import pefile' 2>/dev/null || skip "pefile is not installed (Debian package python3-pefile)"
"$python" "$(dirname "$0")/pe_check.py" "$exe" "$version" "$link_map" "$objdump" || flag "the file, above"

# The linker marks the file GUARD_CF however its objects were compiled; only
# objects compiled with -mguard=cf check their indirect calls. So every object
# of the tool must be, and the CryptoAPI session, whose calls all go through
# its table, must call through the guard's dispatch pointer.
commands=$(compile_flags "$compile_commands" randexit randexit_code randexit_windows_runtime randexit_windows_start)
[[ -n $commands ]] || flag "no compile command of the tool in $compile_commands"
while read -r source flags; do
    for wanted in -mguard=cf -fstack-protector-strong; do
        [[ " $flags " == *" $wanted "* ]] || flag "$source compiled without $wanted"
    done
done <<<"$commands"
session=$(printf '%s\n' "${objects[@]}" | grep '/random_bytes\.cpp\.obj$')
[[ -n $session ]] || flag "no object of the CryptoAPI session among: ${objects[*]}"
"$nm" -u "$session" | grep -qw '__guard_dispatch_icall_fptr' ||
    flag "the CryptoAPI session's calls through its table are not checked (no __guard_dispatch_icall_fptr)"

finish
echo "ok: Control Flow Guard in every object of the tool, its table calls checked"
