#!/usr/bin/env bash
# End-to-end cases of randexit.exe, driven from batch files through Wine's
# cmd.exe as a user's script drives it:
#   e2e_windows.sh EXE WINE-RUN PREFIX CASE [ARGUMENT...]
set -u

exe=$1
wine_run=$2
prefix=$3
case_name=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../common.sh"
source "$here/wine_batch.sh"

# Checks COUNT statuses in "out": all well-formed numbers, and nothing written.
check_draws() {
    local count=$1 lines seen
    ((batch_status == 0)) || fail "cmd exited $batch_status: $(cat "$work/batch.err")"
    mapfile -t lines <<<"$out"
    ((${#lines[@]} == count)) || fail "want $count statuses, got ${#lines[@]}: $out"
    declare -A seen=()
    for status in "${lines[@]}"; do
        well_formed "$status" || fail "malformed %ERRORLEVEL% '$status'"
        seen[$status]=1
    done
    # The composition draws as if from 2^23.2 equally likely values (the sum
    # of the squares of its probabilities is 1.03e-7), so at least 90%
    # distinct fails by chance with odds near 1e-11 for 10 draws (two
    # repeats), near 1e-15 for 20 (three) and below 1e-30 for 100.
    ((${#seen[@]} * 10 >= count * 9)) || fail "only ${#seen[@]} distinct numbers in $count runs"
    [[ ! -s $work/stdout.txt ]] || fail "wrote to standard output: $(head -c 200 "$work/stdout.txt")"
    [[ ! -s $work/stderr.txt ]] || fail "wrote to standard error: $(head -c 200 "$work/stderr.txt")"
}

# Points prefix at a copy of the build tree's Wine prefix, registry and all,
# whose changes the test may make and throw away; drive C is shared.
throwaway_prefix() {
    mkdir -p "$work/prefix"
    cp -a "$prefix"/*.reg "$prefix/.update-timestamp" "$prefix/dosdevices" "$work/prefix/"
    ln -s "$(realpath "$prefix/drive_c")" "$work/prefix/drive_c"
    touch "$work/prefix/.ready"
    # tests/windows/wine-arm64-run.sh runs the Wine found beside its prefix.
    if [[ -e $(dirname "$prefix")/sysroot ]]; then
        ln -s "$(realpath "$(dirname "$prefix")/sysroot")" "$work/sysroot"
    fi
    prefix=$work/prefix
    trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
}

# Makes the release's zip of the exe's build tree, as package.py makes it,
# and unpacks it into a new folder FOLDER: the examples then run as a user
# receives them, beside the exe in the zip's one folder, which is left in
# "shipped". Fails when the zip's exe is not the exe under test or its
# examples are not the sources' (a tree built before they changed).
#   unpack_zip FOLDER
unpack_zip() {
    local folder=$1 build zips example
    build=$(dirname "$exe")
    if [[ ! -d $work/zip ]]; then
        /usr/bin/python3 "$here/../../release/package.py" "$build" "$work/zip" >"$work/package.log" 2>&1 ||
            fail "package.py: $(cat "$work/package.log")"
    fi
    zips=("$work"/zip/*.zip)
    ((${#zips[@]} == 1)) && [[ -f ${zips[0]} ]] || fail "package.py made no one zip: $(ls "$work/zip")"
    mkdir -p "$folder"
    /usr/bin/python3 -m zipfile -e "${zips[0]}" "$folder" || fail "cannot unpack ${zips[0]}"
    shipped=$folder/randexit
    cmp -s "$shipped/randexit.exe" "$exe" || fail "the zip's randexit.exe is not $exe"
    for example in take-number.bat loop.bat pick.bat; do
        # A checkout writes the batch files with CRLF ends (.gitattributes), an
        # edited copy may hold LF: the text is compared, not the line ends.
        tr -d '\r' <"$shipped/$example" | cmp -s - <(tr -d '\r' <"$here/../../examples/$example") ||
            fail "the zip's $example is not examples/$example: rebuild $build"
    done
}

# The example batch files, each with its arguments, as the tests run them:
# pick.bat picks from 1 to 6. Each prints what "printed_numbers" reads.
examples=("take-number.bat" "loop.bat" "pick.bat 6")

# Leaves in "numbers" the numbers that EXAMPLE printed in "out", and fails the
# row ROW unless the output has the example's form: one "Your number is N",
# ten lines of a number, or one number from 1 to 6.
printed_numbers() {
    local example=$1 row=$2
    numbers=()
    case $example in
    take-number.bat)
        [[ $out =~ ^Your\ number\ is\ ([0-9]+)$ ]] && numbers=("${BASH_REMATCH[1]}")
        ((${#numbers[@]} == 1)) || flag "$row: printed: $out"
        ;;
    loop.bat)
        mapfile -t numbers <<<"$out"
        ((${#numbers[@]} == 10)) || flag "$row: printed ${#numbers[@]} lines: $out"
        ;;
    pick.bat*)
        [[ $out =~ ^[1-6]$ ]] && numbers=("$out")
        ((${#numbers[@]} == 1)) || flag "$row: printed: $out"
        return
        ;;
    esac
    for n in "${numbers[@]}"; do
        well_formed "$n" || flag "$row: printed '$n', not a draw"
    done
}

# Prints the cmd.exe snippet that a document gives: the README's first bat
# block (SOURCE readme) or the manual page's literal block that runs
# randexit.exe (SOURCE manual); fails when there is none.
cmd_snippet() {
    local source=$1 text
    case $source in
    readme)
        text=$(awk '/^```bat$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$here/../../README.md") ;;
    manual)
        text=$(awk '/^\.Bd -literal/ { inside = 1; block = ""; next }
                    inside && /^\.Ed$/ { inside = 0; if (block ~ /randexit\.exe/) { printf "%s", block; exit } next }
                    inside { block = block $0 "\n" }' "$here/../../docs/randexit.1") ;;
    esac
    [[ -n $text ]] || fail "no cmd.exe snippet in the $source"
    printf '%s\n' "$text"
}

# Runs a batch file as batch does, with the environment's variables
# NAME=VALUE added by env, in the order given: bash would pass two names that
# differ in case in an order of its own.
#   batch_with NAME=VALUE... -- BATCH-FILE [ARGUMENT...]
batch_with() {
    local assignments=()
    while [[ $1 != -- ]]; do
        assignments+=("$1")
        shift
    done
    shift
    [[ $1 != *' '* ]] || fail "batch: a batch file whose path holds a space loses its status: $1"
    env "${assignments[@]}" "$wine_run" "$prefix" cmd /c "$@" >"$work/batch.out" 2>"$work/batch.err"
    batch_status=$?
    out=$(tr -d '\r' <"$work/batch.out")
}

# Makes FOLDER a current folder that holds a planted randexit.exe, a copy of
# PLANT, a program that prints something (Wine's hostname.exe prints the
# machine's name); leaves what it prints in "plant_says". A bare
# "randexit.exe" run from FOLDER shows that the plant runs there.
#   plant_exe FOLDER PLANT
plant_exe() {
    local folder=$1 plant=$2
    mkdir -p "$folder"
    cp "$plant" "$folder/randexit.exe" || fail "no $plant"
    printf '@echo off\r\nrandexit.exe\r\n' >"$folder/bare.bat"
    cd "$folder" || fail "no folder $folder"
    batch bare.bat
    plant_says=$out
    cd - >/dev/null || fail "cannot go back from $folder"
    [[ -n $plant_says ]] || fail "the plant, run by a bare randexit.exe, printed nothing: the plant proves nothing"
    rm "$folder/bare.bat"
}

: >"$work/stdout.txt"
: >"$work/stderr.txt"
exe_w=$(windows_path "$exe")
case $case_name in
errorlevel-carries-numbers)
    # errorlevel-carries-numbers COUNT: COUNT draws in a row.
    count=$1
    batch "$(windows_path "$wine_batch_dir/draws.bat")" "$exe_w" "$count" \
        "$(windows_path "$work/stdout.txt")" "$(windows_path "$work/stderr.txt")"
    check_draws "$count"
    ;;
ignores-arguments)
    batch "$(windows_path "$wine_batch_dir/draws.bat")" "$exe_w" 10 \
        "$(windows_path "$work/stdout.txt")" "$(windows_path "$work/stderr.txt")" /? --help 42
    check_draws 10
    ;;
provider-disabled)
    # Without Wine's RSA provider CryptAcquireContextW fails: a real fault
    # from outside the process.
    WINEDLLOVERRIDES=rsaenh=d status_of "$exe_w"
    ((status == -1)) || fail "without the provider: status $status, want -1"
    status_of "$exe_w"
    well_formed "$status" || fail "with the provider: status $status"
    ;;
readme-examples)
    # The README's batch files as the zip unpacks them, run from their
    # folder: each prints draws with the generator sound, and with it failing
    # exits 1, prints no number and says why. pick.bat also refuses an N that
    # is missing or not a whole number from 2 to 156. (Not "!N!": Wine's cmd
    # expands delayed variables again in what they expand to, and loops on
    # one that names itself, where Windows' cmd expands once.)
    unpack_zip "$work/unpacked"
    cd "$shipped" || fail "no folder $shipped"
    for example in "${examples[@]}"; do
        # shellcheck disable=SC2086 # example is the file and its arguments
        batch $example
        ((batch_status == 0)) || flag "$example exited $batch_status: $(cat "$work/batch.err")"
        printed_numbers "$example" "$example"
        # shellcheck disable=SC2086
        WINEDLLOVERRIDES=rsaenh=d batch $example
        ((batch_status == 1)) || flag "$example without a provider exited $batch_status"
        [[ -z $out ]] || flag "$example without a provider printed: $out"
        tr -d '\r' <"$work/batch.err" | grep -qxF 'randexit: no random number, the system generator failed' ||
            flag "$example without a provider said: $(cat "$work/batch.err")"
    done
    batch pick.bat 156
    [[ $batch_status == 0 && $out =~ ^[0-9]+$ ]] && ((out >= 1 && out <= 156)) ||
        flag "pick.bat 156: status $batch_status, printed $out"
    missing='randexit: no number picked, pick.bat needs N, a whole number from 2 to 156'
    wrong='randexit: no number picked, N must be a whole number from 2 to 156'
    #   N        said
    while read -r n said; do
        case $n in
        none) batch pick.bat ;;
        empty) batch pick.bat "" ;;
        *) batch pick.bat "$n" ;;
        esac
        ((batch_status == 1)) || flag "pick.bat $n exited $batch_status: $out"
        [[ -z $out ]] || flag "pick.bat $n printed: $out"
        tr -d '\r' <"$work/batch.err" | grep -qxF "${!said}" || flag "pick.bat $n said: $(cat "$work/batch.err")"
    done <<'TABLE'
none     missing
empty    missing
0        wrong
1        wrong
157      wrong
1000     wrong
010      wrong
06       wrong
-6       wrong
6x       wrong
abc      wrong
!PATH!   wrong
%N%      wrong
(        wrong
TABLE
    ;;
readme-cmd-snippet | manual-cmd-snippet)
    # The cmd.exe snippet of the README (its first bat block) or of the manual
    # page, as the body of a batch file beside randexit.exe: with the
    # generator sound, failing, and the exe truncated, each with no variable
    # named ERRORLEVEL in the environment, with one, and with two that differ
    # in case, in either order. It says what failed and exits 1, or echoes
    # the draw. (The status column of a draw is unused: the draw decides it.)
    snippet=$(cmd_snippet "${case_name%-cmd-snippet}")
    #   exe        generator  variables planted  status  output
    while read -r how generator planted want_status want; do
        dir=$work/snippet-$how-$generator-${planted//[=,]/-}
        mkdir -p "$dir"
        { echo '@echo off'; printf '%s\n' "$snippet"; } | sed 's/$/\r/' >"$dir/snippet.bat"
        case $how in
        sound) cp "$exe" "$dir/randexit.exe" ;;
        truncated) head -c 100 "$exe" >"$dir/randexit.exe" ;;
        esac
        overrides=
        [[ $generator == failing ]] && overrides=rsaenh=d
        cd "$dir" || fail "no folder $dir"
        # The variables planted: NAME=VALUE, comma-separated, in order.
        assignments=()
        [[ $planted != none ]] && IFS=, read -r -a assignments <<<"$planted"
        batch_with "${assignments[@]}" WINEDLLOVERRIDES="$overrides" -- snippet.bat
        row="$how exe, generator $generator, planted $planted"
        if [[ $want == number ]]; then
            well_formed "$out" && [[ $out != 42 && $out != 43 ]] || flag "$row: printed '$out', want a draw"
            # The README's snippet ends with the draw as its status, which
            # Linux sees as its low byte, or 1 where that byte is 0. The
            # manual page's copies the draw with set, whose status differs
            # between cmd.exe's (a .bat file's set leaves it) and Wine's (0).
            want_status=$((out % 256)) && ((want_status == 0)) && want_status=1
            [[ $case_name == manual-cmd-snippet ]] && want_status=$batch_status
        else
            # "echo TEXT & exit" echoes the space before the &.
            [[ $out == "${want//_/ } " ]] || flag "$row: printed '$out', want '${want//_/ }'"
        fi
        ((batch_status == want_status)) || flag "$row: exited $batch_status, want $want_status: $out"
    done <<'TABLE'
sound      sound    none                         0  number
sound      sound    ERRORLEVEL=42                0  number
sound      sound    ERRORLEVEL=42,errorlevel=43  0  number
sound      sound    errorlevel=43,ERRORLEVEL=42  0  number
sound      failing  none                         1  the_random_generator_failed
sound      failing  ERRORLEVEL=42                1  the_random_generator_failed
sound      failing  ERRORLEVEL=42,errorlevel=43  1  the_random_generator_failed
sound      failing  errorlevel=43,ERRORLEVEL=42  1  the_random_generator_failed
truncated  sound    none                         1  randexit.exe_could_not_be_started
truncated  sound    ERRORLEVEL=42                1  randexit.exe_could_not_be_started
truncated  sound    ERRORLEVEL=42,errorlevel=43  1  randexit.exe_could_not_be_started
truncated  sound    errorlevel=43,ERRORLEVEL=42  1  randexit.exe_could_not_be_started
TABLE
    ;;
examples-start-failures)
    # examples-start-failures HOLDER: each README batch file, as the zip
    # unpacks it, beside a randexit.exe that is missing, truncated, or held
    # open with share mode 0 by HOLDER, prints no number, says why, and exits
    # 1. Wine's cmd reports the last two, like a missing file, as 9009, which
    # a bare "randexit.exe" took for a number.
    holder=$1
    declare -A said=(
        [missing]='randexit: no random number, randexit.exe is not beside this batch file'
        [truncated]='randexit: no random number, randexit.exe could not be started'
        [locked]='randexit: no random number, randexit.exe could not be started'
    )
    for how in missing truncated locked; do
        unpack_zip "$work/$how"
        dir=$shipped
        cd "$dir" || fail "no folder $dir"
        case $how in
        missing) rm randexit.exe ;;
        truncated) head -c 100 "$exe" >randexit.exe ;;
        locked)
            "$wine_run" "$prefix" "$holder" "$(windows_path randexit.exe)" "$(windows_path .)\\release" 120 \
                >"$work/hold.out" 2>"$work/hold.err" &
            holding=$!
            trap 'kill "$holding" 2>/dev/null; rm -rf "$work"' EXIT
            for _ in {1..600}; do
                grep -q '^locked' "$work/hold.out" 2>/dev/null && break
                kill -0 "$holding" 2>/dev/null || break
                sleep 0.1
            done
            grep -q '^locked' "$work/hold.out" ||
                fail "the holder did not lock randexit.exe: $(cat "$work/hold.out" "$work/hold.err")"
            ;;
        esac
        for example in "${examples[@]}"; do
            # shellcheck disable=SC2086 # example is the file and its arguments
            batch $example
            ((batch_status == 1)) || flag "$example with randexit.exe $how exited $batch_status: $out"
            [[ -z $out ]] || flag "$example with randexit.exe $how printed: $out"
            tr -d '\r' <"$work/batch.err" | grep -qxF "${said[$how]}" ||
                flag "$example with randexit.exe $how said: $(cat "$work/batch.err")"
        done
        if [[ $how == locked ]]; then
            touch release
            wait "$holding" || fail "the holder ended with status $?"
            # Released, the same file gives a number: the lock was what failed.
            batch take-number.bat
            [[ $batch_status == 0 && $out =~ ^Your\ number\ is\ ([0-9]+)$ ]] && well_formed "${BASH_REMATCH[1]}" ||
                fail "take-number.bat after the release: status $batch_status, $out"
        fi
    done
    ;;
examples-planted-errorlevel)
    # examples-planted-errorlevel EXAMPLE [ARGUMENT]: the README's batch file
    # EXAMPLE, as the zip unpacks it, with variables named ERRORLEVEL in
    # place, which cmd expands instead of the exit status, and setlocal
    # keeps: one from the environment (42); one set by a calling script (7,
    # errorlevel_caller.bat); and two from the environment that differ in
    # case, ERRORLEVEL=42 and errorlevel=43, passed in either order, of which
    # one set "ERRORLEVEL=" clears one. With the generator failing or the exe
    # truncated, the example must still exit 1, print no number and say why;
    # with both sound, it prints draws, never a planted value (odds of 2^-32 a
    # draw). A missing exe shows nothing: the examples look for it before
    # they run it.
    example=("$@")
    declare -A said=(
        [generator-fails]='randexit: no random number, the system generator failed'
        [truncated]='randexit: no random number, randexit.exe could not be started'
    )
    #        how the variables are planted   the values planted
    declare -A plants=(
        [environment]='ERRORLEVEL=42'
        [caller]='ERRORLEVEL=7'
        [upper-case-first]='ERRORLEVEL=42 errorlevel=43'
        [lower-case-first]='errorlevel=43 ERRORLEVEL=42'
    )
    # Runs the example in the current folder with ERRORLEVEL planted the way
    # PLANT names and OVERRIDES as WINEDLLOVERRIDES. A row of the environment
    # sees the example's own status; the caller's row sees the status of the
    # caller's call of it, which Wine's cmd turns into 1 for any non-zero one.
    run_planted() {
        local plant=$1 overrides=$2 assignments
        if [[ $plant == caller ]]; then
            WINEDLLOVERRIDES=$overrides batch errorlevel_caller.bat "${example[@]}"
        else
            read -r -a assignments <<<"${plants[$plant]}"
            batch_with "${assignments[@]}" WINEDLLOVERRIDES="$overrides" -- "${example[@]}"
        fi
    }
    for fault in generator-fails truncated sound; do
        unpack_zip "$work/$fault"
        cp "$here/errorlevel_caller.bat" "$shipped/"
        [[ $fault == truncated ]] && head -c 100 "$exe" >"$shipped/randexit.exe"
        cd "$shipped" || fail "no folder $shipped"
        overrides=
        [[ $fault == generator-fails ]] && overrides=rsaenh=d
        for plant in environment caller upper-case-first lower-case-first; do
            row="${example[*]}, $fault, ${plants[$plant]} set by the $plant"
            run_planted "$plant" "$overrides"
            if [[ $fault != sound ]]; then
                ((batch_status == 1)) || flag "$row: exited $batch_status, want 1: $out"
                [[ -z $out ]] || flag "$row: printed: $out"
                tr -d '\r' <"$work/batch.err" | grep -qxF "${said[$fault]}" ||
                    flag "$row: said: $(cat "$work/batch.err")"
                continue
            fi
            ((batch_status == 0)) || flag "$row: exited $batch_status: $(cat "$work/batch.err")"
            printed_numbers "${example[*]}" "$row"
            for n in "${numbers[@]}"; do
                for planted in 7 42 43; do
                    [[ $n != "$planted" ]] || flag "$row: printed the planted $n"
                done
            done
        done
    done
    ;;
examples-planted-exe)
    # examples-planted-exe PLANT: each README batch file, as the zip unpacks
    # it, and the README's cmd snippet, run by its full path from another
    # current folder that holds PLANT renamed randexit.exe, which cmd would
    # run for a bare "randexit.exe": each runs the real exe and prints a
    # draw, and nothing of the plant's.
    plant=$1
    unpack_zip "$work/unpacked"
    for source in readme manual; do
        { echo '@echo off'; cmd_snippet "$source"; } | sed 's/$/\r/' >"$shipped/$source-snippet.bat"
    done
    plant_exe "$work/elsewhere" "$plant"
    cd "$work/elsewhere" || fail "no folder $work/elsewhere"
    for example in "${examples[@]}" readme-snippet.bat manual-snippet.bat; do
        read -r -a words <<<"$example"
        batch "$(windows_path "$shipped/${words[0]}")" "${words[@]:1}"
        row="$example run from a folder with a planted randexit.exe"
        ! grep -qxF "$plant_says" <<<"$out" || flag "$row: the plant ran: $out"
        if [[ $example == *-snippet.bat ]]; then
            # The README's snippet ends with the draw as its status, which
            # Linux sees as its low byte, or 1 where that byte is 0; the
            # manual page's status is set's (see manual-cmd-snippet).
            well_formed "$out" || flag "$row: printed '$out', want a draw"
            want_status=$((out % 256)) && ((want_status == 0)) && want_status=1
            [[ $example == manual-snippet.bat ]] && want_status=$batch_status
            ((batch_status == want_status)) || flag "$row: exited $batch_status, want $want_status"
        else
            ((batch_status == 0)) || flag "$row: exited $batch_status: $(cat "$work/batch.err")"
            printed_numbers "$example" "$row"
        fi
    done
    ;;
pick-uniform)
    # pick-uniform STAND-IN N...: pick.bat, as the zip unpacks it, over
    # STAND-IN in place of randexit.exe, which ends with the numbers listed
    # beside it, one a run. For the first N the list is every number that
    # the composition gives for bytes 1 and 2 fixed, byte 0 below 10 (7) and
    # from 10 up (123), and byte 3 from 0 to 255: the rejected ones spread
    # among the accepted, each of which ends a call. For each other N it is
    # those with byte 0 from 10 up. pick.bat must print, call by call,
    # exactly V modulo N, plus 1, for the accepted draws, so that each of 1 to
    # N comes the same number of times, and draw every listed number once, in
    # order: eight-digit numbers and V at or above 156 - 156 % N drawn again.
    stand_in=$1
    shift
    unpack_zip "$work/unpacked"
    cp "$stand_in" "$shipped/randexit.exe"
    cp "$here/pick_calls.bat" "$shipped/"
    cd "$shipped" || fail "no folder $shipped"
    byte0s="7 123"
    for n in "$@"; do
        rm -f runs.txt
        # Writes numbers.txt and expected.txt, the picks, and prints their count.
        calls=$(/usr/bin/python3 - "$n" "$byte0s" <<'PY'
import sys
n, byte0s = int(sys.argv[1]), [int(b) for b in sys.argv[2].split()]

def compose(block):
    """The number, as the tool composes it: each byte's %02d text written two
    characters after the last one's start."""
    text = ""
    for i, byte in enumerate(block):
        text = text[:2 * i] + f"{byte:02d}"
    return int(text)

# The README's example of an eight-digit number that two blocks give.
assert compose((1, 23, 45, 167)) == compose((12, 34, 51, 67)) == 12345167
limit = 156 - 156 % n
accepted, rejected = [], []
for byte3 in range(256):
    for byte0 in byte0s:
        number = compose((byte0, 45, 250, byte3))
        v = number % 1000 - 100
        (accepted if number >= 100000000 and v < limit else rejected).append(number)
assert len(accepted) == limit
sequence, picks = [], []
for i, number in enumerate(accepted):
    sequence += rejected[i * len(rejected) // limit:(i + 1) * len(rejected) // limit]
    sequence.append(number)
    picks.append((number % 1000 - 100) % n + 1)
assert sorted(sequence) == sorted(accepted + rejected)
with open("numbers.txt", "w") as f:
    f.write("".join(f"{number}\n" for number in sequence))
with open("expected.txt", "w") as f:
    f.write("".join(f"{pick}\n" for pick in picks))
print(limit)
PY
        ) || fail "cannot write the numbers for N=$n"
        batch pick_calls.bat "$calls" "$n"
        [[ ! -s $work/batch.err ]] || flag "N=$n: said: $(cat "$work/batch.err")"
        # What the stand-in ran: every number once, in order, and no more.
        cmp -s runs.txt numbers.txt ||
            flag "N=$n: the stand-in ran $(wc -l <runs.txt 2>/dev/null) of $(wc -l <numbers.txt) numbers, or others"
        diff <(printf '%s\n' "$out") expected.txt >"$work/picks.diff" || flag "N=$n: picks differ: $(head -20 "$work/picks.diff")"
        counts=$(printf '%s\n' "$out" | sort -n | uniq -c | awk '{ print $2 "x" $1 }' | tr '\n' ' ')
        want=$(for ((k = 1; k <= n; ++k)); do printf '%sx%s ' "$k" $((calls / n)); done)
        [[ $counts == "$want" ]] || flag "N=$n: not uniform: $counts"
        byte0s=123
    done
    # An exe that never gives a number to pick from: pick.bat gives up after
    # exactly 100 draws, and takes a pick from the 100th.
    #   draws before the last      the last     status  output
    while read -r rejected last want_status want_out; do
        rm -f runs.txt
        { for ((i = 0; i < rejected; ++i)); do echo 12345678; done; echo "$last"; } >numbers.txt
        batch pick.bat 6
        row="$rejected eight-digit draws, then $last"
        [[ $want_out == - ]] && want_out=
        ((batch_status == want_status)) || flag "$row: exited $batch_status, want $want_status"
        [[ $out == "$want_out" ]] || flag "$row: printed '$out', want '$want_out'"
        runs=$(wc -l <runs.txt)
        ((runs == 100)) || flag "$row: the stand-in ran $runs times, want 100"
        if ((want_status == 1)); then
            [[ $(tr -d '\r' <"$work/batch.err") == "randexit: no random number, randexit.exe gave none to pick from in 100 draws" ]] ||
                flag "$row: said: $(cat "$work/batch.err")"
        fi
    done <<'ROWS'
99 123456200 0 5
100 123456200 1 -
ROWS
    ;;
abnormal-end)
    # abnormal-end PROBE HOW MARKER-DLL PROCESSOR WATCHER: the probe ends the way HOW
    # names; the status must be negative, and is the one Windows gives that
    # end on PROCESSOR (x86_64, aarch64). Each
    # such end is at once: the probe's copy of MARKER-DLL, which leaves a
    # marker when a process ends by ExitProcess and detaches it, must leave
    # none, since detach code would run on a stack that may be smashed. The
    # control, normal-end, ends by ExitProcess with 0 and must leave it.
    # WATCHER runs a program as its debugger (fast_fail_watch.cpp), or is
    # "none" where Wine cannot.
    probe=$1 how=$2 marker_dll=$3 processor=$4 watcher=$5
    declare -A want=(
        [normal-end]=0                      # the control: returns, so ends by ExitProcess
        [stack-overrun]=-1073740791         # STATUS_STACK_BUFFER_OVERRUN, from the stack protector
        [abort]=-1073740791                 # the same, from our abort(); msvcrt's own is 3
        [terminate]=-1073740791             # std::terminate ends through abort
        [pure-virtual-call]=-1073740791     # and so does a pure virtual call
        [amsg-exit]=-1073740791             # the same, from our _amsg_exit(); msvcrt's own is 255
        [terminate-without-fast-fail]=-1073740791   # the same, by TerminateProcess, as on Windows 7
        [access-violation]=-1073741819      # STATUS_ACCESS_VIOLATION
        [illegal-instruction]=-1073741795   # STATUS_ILLEGAL_INSTRUCTION: the compiler's trap, ud2
        # Raised and never handled: MinGW-w64's console start-up resumes
        # these five, and the probe would go on to return 0.
        [integer-overflow]=-1073741675      # STATUS_INTEGER_OVERFLOW
        [datatype-misalignment]=-2147483646 # STATUS_DATATYPE_MISALIGNMENT
        [array-bounds-exceeded]=-1073741684 # STATUS_ARRAY_BOUNDS_EXCEEDED
        [float-stack-check]=-1073741678     # STATUS_FLOAT_STACK_CHECK
        [invalid-handle]=-1073741816        # STATUS_INVALID_HANDLE
    )
    # Processor: on ARM64 the compiler's trap is brk #1, a breakpoint, which
    # Wine ends with STATUS_BREAKPOINT.
    [[ $processor == aarch64 ]] && want[illegal-instruction]=-2147483645
    [[ -n ${want[$how]:-} ]] || fail "unknown way to end: $how"
    if [[ $how == invalid-handle ]]; then
        # Wine starts its debugger for an exception that nothing handles, as
        # the prefix's AeDebug key says, and its debugger resumes this one.
        # Windows has no such debugger unless one is installed; a prefix whose
        # debugger cannot start ends the process as Windows does.
        throwaway_prefix
        "$wine_run" "$prefix" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Debugger /t REG_SZ /d 'no-such-debugger.exe %ld %ld' /f >"$work/reg.log" 2>&1 ||
            fail "cannot set the prefix's AeDebug debugger: $(tr -d '\r' <"$work/reg.log")"
    fi
    dir=$work/probe
    mkdir -p "$dir"
    cp "$probe" "$marker_dll" "$dir/"
    marker=$dir/$(basename "$marker_dll").ran
    status_of "$(windows_path "$dir/$(basename "$probe")")" "$how"
    ((status == ${want[$how]})) || fail "$how ended with status $status, want ${want[$how]}"
    if [[ $how == normal-end ]]; then
        [[ -f $marker ]] || fail "the normal end left no marker: the marker proves nothing"
    else
        [[ ! -f $marker ]] || fail "$how ran DLL detach code, as ExitProcess does"
    fi
    if [[ $how == stack-overrun ]]; then
        [[ ! -s $work/batch.err ]] || fail "the protector wrote to standard error: $(cat "$work/batch.err")"
    fi
    # The status alone cannot tell a fast fail from TerminateProcess with the
    # same status, so the probe runs again, twice. A fast fail is an
    # exception that no handler sees and nothing may continue (flags 1,
    # EXCEPTION_NONCONTINUABLE); TerminateProcess raises none. Wine reports
    # such an exception as it ends the process, and Linux sees the status's
    # low byte, 0x09. A debugger gets it once, as a second chance, with the
    # FAST_FAIL_ code as its one parameter; the probe runs under WATCHER for
    # that, where there is one ("none" on ARM64: ARM64 Wine in qemu-user here
    # cannot start a process for a debugger, whose start-up fails an
    # assertion in server_init_process_done, and the watcher sees it end with 0).
    declare -A fast_fail_code=(
        [stack-overrun]=2           # FAST_FAIL_STACK_COOKIE_CHECK_FAILURE
        [abort]=7                   # FAST_FAIL_FATAL_APP_EXIT
        [amsg-exit]=7
        [terminate]=7               # through abort
        [pure-virtual-call]=7
    )
    if [[ -n ${fast_fail_code[$how]:-} || $how == terminate-without-fast-fail ]]; then
        RANDEXIT_WINEDEBUG=-all,err+seh "$wine_run" "$prefix" "$dir/$(basename "$probe")" "$how" \
            >"$work/report.out" 2>"$work/report.err"
        report_status=$?
        ((report_status == 9)) || fail "$how, run directly, ended with $report_status, want 9: $(cat "$work/report.err")"
        reports=$(grep -c ':err:seh:' "$work/report.err")
        if [[ -n ${fast_fail_code[$how]:-} ]]; then
            ((reports == 1)) && grep -qE \
                '^[0-9a-f]{4}:err:seh:NtRaiseException Unhandled exception code c0000409 flags 1 addr 0x[0-9a-f]+$' \
                "$work/report.err" || fail "$how: Wine reports no fast fail, only: $(cat "$work/report.err")"
        else
            ((reports == 0)) || fail "$how raised an exception, as a fast fail does: $(cat "$work/report.err")"
        fi
        if [[ $watcher != none ]]; then
            "$wine_run" "$prefix" "$watcher" "$(windows_path "$dir/$(basename "$probe")")" "$how" \
                >"$work/watch.out" 2>"$work/watch.err" ||
                fail "the watcher failed: $(cat "$work/watch.out" "$work/watch.err")"
            watched=$(tr -d '\r' <"$work/watch.out")
            want_watched="exit c0000409"
            if [[ -n ${fast_fail_code[$how]:-} ]]; then
                want_watched="exception c0000409 chance second flags 1 parameters ${fast_fail_code[$how]}"$'\n'$want_watched
            fi
            [[ $watched == "$want_watched" ]] || fail "$how, seen by a debugger: '$watched', want '$want_watched'"
        fi
    fi
    ;;
stack-guard-differs-per-run)
    # stack-guard-differs-per-run PROBE PROCESSOR: the guard of a program
    # hardened like the tool, and the fallback mixing alone, in two runs: each
    # differs from run to run and from the compiled-in default. Equal values
    # by chance have odds of 2^-64 for each comparison.
    probe=$1 processor=$2
    for run in 1 2; do
        "$wine_run" "$prefix" "$probe" >"$work/guard.$run" 2>"$work/guard.err" || fail "run $run: $(cat "$work/guard.err")"
        tr -d '\r' <"$work/guard.$run" >"$work/guard.$run.txt"
    done
    value() { sed -n "s/^$1 \([0-9a-f]\{16\}\)$/\1/p" "$work/guard.$2.txt"; }
    # The guard is seeded by a constructor, so the start-up must run them.
    grep -qx "constructors ran" "$work/guard.1.txt" || fail "the start-up ran no constructors: $(cat "$work/guard.1.txt")"
    default=$(value default 1)
    [[ -n $default ]] || fail "probe printed: $(cat "$work/guard.1.txt")"
    for field in guard mixed; do
        first=$(value $field 1) second=$(value $field 2)
        [[ -n $first && -n $second ]] || fail "no $field value: $(cat "$work/guard.1.txt")"
        [[ $first != "$second" ]] || fail "$field is the same in two runs: $first"
        for v in "$first" "$second"; do
            [[ $v != "$default" && $v != 0000000000000000 ]] || fail "$field is the default or zero: $v"
        done
    done
    # Wine's loader seeds the guard with its highest 16 bits clear; only the
    # mixing sets them. All clear in both runs has odds of 2^-32.
    [[ $(value guard 1) != 0000* || $(value guard 2) != 0000* ]] ||
        fail "the guard's bits above bit 47 are clear in both runs: $(value guard 1), $(value guard 2)"
    # The processor's part, from the instruction the guard must choose: on
    # x86-64 RDSEED where /proc/cpuinfo lists it, else RDRAND where listed,
    # else none (Wine runs CPUID on the processor itself); none on ARM64. A
    # value from either is non-zero (zero by chance has odds of 2^-64 a run).
    want_source=none
    if [[ $processor != aarch64 ]]; then
        flags=$(grep -m1 -E '^flags\s*:' /proc/cpuinfo 2>/dev/null)
        if [[ " $flags " == *" rdseed "* ]]; then
            want_source=rdseed
        elif [[ " $flags " == *" rdrand "* ]]; then
            want_source=rdrand
        fi
    fi
    for run in 1 2; do
        source=$(sed -n 's/^hardware-source \([a-z]*\)$/\1/p' "$work/guard.$run.txt")
        [[ $source == "$want_source" ]] ||
            fail "run $run: the hardware input came from '$source', want $want_source on this $processor processor"
        hardware=$(value hardware $run)
        if [[ $want_source == none ]]; then
            [[ $hardware == 0000000000000000 ]] || fail "run $run: a hardware input '$hardware' with no instruction to give it"
        else
            [[ -n $hardware && $hardware != 0000000000000000 ]] || fail "run $run: $want_source gave no input: '$hardware'"
        fi
    done
    ;;
version-resource)
    # version-resource PROBE VERSION: what GetFileVersionInfoW and VerQueryValueW read.
    probe=$1 version=$2
    "$wine_run" "$prefix" "$probe" "$exe_w" >"$work/version.out" 2>"$work/version.err" ||
        fail "version probe: $(tr -d '\r' <"$work/version.out") $(cat "$work/version.err")"
    info=$(tr -d '\r' <"$work/version.out")
    for line in "fixed.FileVersion=$version.0" "fixed.ProductVersion=$version.0" "Translation=040904b0" \
        "FileVersion=$version" "ProductVersion=$version" "ProductName=randexit" "InternalName=randexit" \
        "OriginalFilename=randexit.exe"; do
        grep -qxF "$line" <<<"$info" || flag "no '$line' in: $info"
    done
    for name in CompanyName FileDescription LegalCopyright; do
        grep -Eq "^$name=.+" <<<"$info" && ! grep -q "^$name=(missing)" <<<"$info" || flag "no $name: $info"
    done
    ;;
external-manifest)
    # external-manifest ROGUE: an application manifest beside the program that
    # names ROGUE's DLL as a file of the application, which the loader honours
    # for a program without an embedded manifest ahead of every search order,
    # System32 alone included. The control is randexit.exe itself with its
    # manifest's resource type renumbered, so that no loader finds it: it must
    # fall to the rogue; randexit.exe, whose embedded manifest wins, must not.
    rogue=$1
    name=$(basename "$rogue" .dll)
    python=/usr/bin/python3
    "$python" -c 'import pefile' 2>/dev/null || skip "pefile is not installed (Debian package python3-pefile)"
    dir=$work/manifest
    mkdir -p "$dir"
    cp "$exe" "$rogue" "$dir/"
    # Makes the control, and prints the processor that the exe's own manifest
    # names, which the external manifests name too.
    "$python" - "$exe" "$dir/control.exe" >"$work/processor" <<'PY' || fail "cannot make the control"
import re, sys, pefile
pe = pefile.PE(sys.argv[1])
manifests = [e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]]
assert len(manifests) == 1, "not one manifest resource"
data = manifests[0].directory.entries[0].directory.entries[0].data.struct
text = pe.get_data(data.OffsetToData, data.Size).decode("utf-8")
print(re.search(r'<assemblyIdentity[^>]*processorArchitecture="([^"]+)"', text).group(1))
manifests[0].struct.Name = 25  # a resource type that no loader reads
pe.write(sys.argv[2])
PY
    processor=$(cat "$work/processor")
    for program in control randexit; do
        cat >"$dir/$program.exe.manifest" <<EOF
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="$program" version="1.0.0.0" processorArchitecture="$processor"/>
  <file name="$name.dll"/>
</assembly>
EOF
    done
    export WINEDLLOVERRIDES="$name=n,b"
    marker=$dir/$name.dll.ran
    status_of "$(windows_path "$dir/control.exe")"
    ((status == 77)) && [[ -f $marker ]] ||
        fail "control: status $status, marker $([[ -f $marker ]] && echo left || echo absent); the manifest proves nothing"
    rm -f "$marker"
    status_of "$(windows_path "$dir/randexit.exe")"
    [[ ! -f $marker ]] || fail "randexit.exe loaded $name.dll as its external manifest said"
    # A draw of 77 has odds of 2^-32.
    ((status != 77)) || fail "randexit.exe ended with the rogue's status 77"
    well_formed "$status" || fail "randexit.exe with an external manifest: status $status"
    ;;
planted-dll)
    # planted-dll ROGUE CONTROL [bare-image-path]: a rogue DLL beside the tool,
    # which Wine loads by the search order as Windows does when told that the
    # DLL is native. The control must fall to it, the tool must not.
    rogue=$1 control=$2 mode=${3:-}
    name=$(basename "$rogue" .dll)
    dir=$work/plant
    mkdir -p "$dir"
    cp "$exe" "$rogue" "$control" "$dir/"
    marker=$dir/$name.dll.ran
    if [[ $mode == bare-image-path ]]; then
        # A throwaway prefix whose default provider names its DLL by bare file
        # name, which the registry allows: then the provider is searched for.
        throwaway_prefix
        key='HKLM\Software\Microsoft\Cryptography\Defaults\Provider\Microsoft Enhanced Cryptographic Provider v1.0'
        "$wine_run" "$prefix" reg add "$key" /v "Image Path" /t REG_SZ /d "$name.dll" /f >"$work/reg.log" 2>&1 ||
            fail "cannot set the provider's Image Path: $(tr -d '\r' <"$work/reg.log")"
    fi
    export WINEDLLOVERRIDES="$name=n,b"
    control_w=$(windows_path "$dir/$(basename "$control")")
    for how in "load $name.dll" cryptoapi; do
        # shellcheck disable=SC2086 # how is the control's arguments
        status_of "$control_w" $how
        ((status == 77)) && [[ -f $marker ]] ||
            fail "control ($how): status $status, marker $([[ -f $marker ]] && echo left || echo absent); the plant proves nothing"
        rm -f "$marker"
    done
    status_of "$(windows_path "$dir/$(basename "$exe")")"
    [[ ! -f $marker ]] || fail "randexit.exe loaded the planted $name.dll"
    # A draw of 77 has odds of 2^-32.
    ((status != 77)) || fail "randexit.exe ended with the rogue's status 77"
    well_formed "$status" || fail "randexit.exe with $name.dll planted: status $status"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
finish
echo "ok: $case_name $*"
