#!/usr/bin/env bash
# The built randexit.exe read back out of the file with Debian's python3-pefile
# (objdump reads neither the load configuration nor the debug directory):
#   pe_check.sh EXE VERSION
set -u

exe=$1
version=$2
source "$(dirname "$0")/common.sh"

# Debian's interpreter, which has Debian's pefile, not a version manager's.
python=/usr/bin/python3
[[ -x $python ]] || skip "/usr/bin/python3 is not installed"
"$python" -c 'import pefile' 2>/dev/null || skip "pefile is not installed (Debian package python3-pefile)"
exec "$python" "$(dirname "$0")/pe_check.py" "$exe" "$version"
