#!/usr/bin/env bash
# The bias figures that the README and the manual page give for a number
# modulo N are what the command they name prints:
#   modulo_bias_check.sh SOURCE-DIR
# The README's block that starts "$ examples/modulo_bias.py N..." must be that
# command's output, line for line; each "for N=X ... Y %" of the manual page
# must be the figure it prints for X.
set -u
source_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"

readme=$source_dir/README.md
block=$(awk '/^\$ examples\/modulo_bias\.py / { inside = 1 } inside && /^```$/ { exit } inside' "$readme")
[[ -n $block ]] || fail "no block in $readme that starts with \$ examples/modulo_bias.py"
command=$(head -1 <<<"$block")
read -r -a words <<<"${command#\$ }"
(cd "$source_dir" && /usr/bin/python3 "${words[@]}") >"$work/printed" 2>"$work/err" ||
    fail "${command#\$ } failed: $(cat "$work/err")"
diff <(tail -n +2 <<<"$block") "$work/printed" >"$work/diff" ||
    flag "the README's figures are not what ${command#\$ } prints:"$'\n'"$(cat "$work/diff")"

# The script's own distribution against one counted by composing the text:
# the last three digits of the number, and so its remainder modulo 1000,
# depend on bytes 2 and 3 alone, so all 2^16 of their values, composed as the
# tool composes them, give the exact count of each remainder, 2^16 times over.
/usr/bin/python3 - "$source_dir/examples" <<'PY' || flag "modulo_bias.py's distribution modulo 1000 is not the composition's"
import sys
from collections import Counter
sys.path.insert(0, sys.argv[1])
import modulo_bias


def compose(block):
    text = ""
    for i, byte in enumerate(block):
        text = text[:2 * i] + f"{byte:02d}"
    return int(text)


counted = Counter()
for byte2 in range(256):
    for byte3 in range(256):
        counted[compose((50, 50, byte2, byte3)) % 1000] += 2 ** 16
script = modulo_bias.remainder_counts(1000)
sys.exit(0 if +script == +counted else 1)
PY

manual=$source_dir/docs/randexit.1
# The manual page's figures, as "N FIGURE" lines, from its text without roff's line breaks.
figures=$(tr '\n' ' ' <"$manual" | grep -oE 'for N=[0-9]+[^%]*[0-9.]+ %' | sed -E 's/^for N=([0-9]+).* ([0-9.]+) %$/\1 \2/')
[[ -n $figures ]] || fail "no figure for an N in $manual"
while read -r n figure; do
    printed=$(cd "$source_dir" && /usr/bin/python3 examples/modulo_bias.py "$n")
    [[ $printed =~ ^N=$n:\ ([0-9.]+)\ %$ ]] || fail "modulo_bias.py $n printed: $printed"
    # The manual page may drop trailing zeros.
    [[ $(printf '%.6f' "$figure") == "${BASH_REMATCH[1]}" ]] ||
        flag "the manual page gives $figure % for N=$n; modulo_bias.py prints ${BASH_REMATCH[1]} %"
done <<<"$figures"
finish
echo "ok: the README's and the manual page's bias figures are what modulo_bias.py prints"
