#!/usr/bin/env bash
# Measures randexit's whole cost per run (start-up, one draw, one write)
# against the physical limit, a program with no C library at all, and against
# the tools a user would pick instead; prints Markdown (docs/benchmarks.md).
#   run.sh TOOL FLOOR-NOLIBC FLOOR-C LIBC LINKING FLOOR-GLIBC ROUND-ROBIN EXIT-RSS OUT-DIR
# `make bench` builds the programs and runs this. ROUNDS (default 1000) sets
# the rounds of the wall-time run. Needs valgrind and python3; strace, openssl
# and, for the Windows rows, wine and the Windows tree's floor
# (build/windows/bench/bench_floor_windows.exe) are used where present.
# Exits 1 when the tool misses any of the targets it prints.
#   run.sh build-times REPO OUT-DIR WHAT RUNS
# instead times the user's commands on fresh clones of REPO, pinned to the
# cores of CORES (default 0,1): WHAT is run (`make run`), test (`make test`)
# or release-checks (`make all windows windows-arm64`, what `make
# check-release` builds first, untimed, then `ctest --preset
# native-release-checks`). Each run appends its seconds to
# OUT-DIR/build-times.tsv, and the median of all that file holds for WHAT is
# printed, so that runs on other cores may add to the same file.
set -euo pipefail

if [[ ${1:-} == build-times ]]; then
    repo=$2 out=$3 what=$4 runs=$5 cores=${CORES:-0,1}
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    case $what in
        run) command=(make run) ;;
        test) command=(make test) ;;
        release-checks) command=(ctest --preset native-release-checks) ;;
        *) echo "bench: WHAT is run, test or release-checks, not $what" >&2; exit 2 ;;
    esac
    for ((n = 0; n < runs; n++)); do
        clone=$(mktemp -d "$out/clone.XXXXXX")
        git clone --quiet "$repo" "$clone/randexit"
        log=$out/$what.$(basename "$clone").log
        if [[ $what == release-checks ]]; then
            (cd "$clone/randexit" && taskset -c "$cores" make all windows windows-arm64) >"$log" 2>&1
        fi
        start=$(date +%s.%N)
        status=0
        (cd "$clone/randexit" && taskset -c "$cores" "${command[@]}") >>"$log" 2>&1 || status=$?
        end=$(date +%s.%N)
        [[ $status == 0 ]] || { echo "bench: ${command[*]} failed ($status), see $log" >&2; exit 1; }
        awk -v what="$what" -v start="$start" -v end="$end" -v cores="$cores" \
            'BEGIN { printf "%s\t%.1f\t%s\n", what, end - start, cores }' >>"$out/build-times.tsv"
        rm -rf "$clone"
    done
    /usr/bin/python3 - "$out/build-times.tsv" "$what" "${command[*]}" <<'PY'
import statistics, sys
rows = [line.split("\t") for line in open(sys.argv[1])]
seconds = sorted(float(r[1]) for r in rows if r[0] == sys.argv[2])
print(f"{sys.argv[3]}: median {statistics.median(seconds):.1f} s of {len(seconds)} runs "
      f"({', '.join(f'{s:.1f}' for s in seconds)})")
PY
    exit 0
fi

tool=$1 floor_nolibc=$2 floor_c=$3 libc=$4 linking=$5 floor_glibc=$6 round_robin=$7 exit_rss=$8 out=$9
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-1000}
mkdir -p "$out"

need() { command -v "$1" >/dev/null || { echo "bench: $1 is needed ($2)" >&2; exit 1; }; }
need valgrind "Debian package valgrind"
python=$(command -v /usr/bin/python3 || command -v python3) || { echo "bench: python3 is needed" >&2; exit 1; }

# Fresh copies of the binaries, so that none is timed from a page cache that
# another build or run left warmer than the rest.
fresh=$out/fresh
rm -rf "$fresh"
mkdir -p "$fresh"
cp "$tool" "$fresh/randexit"
cp "$floor_nolibc" "$fresh/floor-nolibc"
cp "$floor_c" "$fresh/floor-c"
cp "$floor_glibc" "$fresh/floor-glibc"

names=("randexit ($libc $linking)" "floor: no C library, own _start" "floor: the same work in C, $libc $linking")
programs=("$fresh/randexit" "$fresh/floor-nolibc" "$fresh/floor-c")
commands=(-- "$fresh/randexit" -- "$fresh/floor-nolibc" -- "$fresh/floor-c")
if [[ $libc != glibc ]]; then
    names+=("floor: the same work in C, glibc static-pie")
    programs+=("$fresh/floor-glibc")
    commands+=(-- "$fresh/floor-glibc")
fi
names+=("/bin/true")
programs+=("/bin/true")
commands+=(-- /bin/true)
names+=("od -An -N4 -tu4 /dev/urandom | tr -d ' '")
commands+=(-- sh -c "od -An -N4 -tu4 /dev/urandom | tr -d ' '")
if command -v openssl >/dev/null; then
    names+=("openssl rand -hex 4")
    commands+=(-- openssl rand -hex 4)
fi
if command -v shuf >/dev/null; then
    names+=("shuf -i 0-999999999 -n 1")
    commands+=(-- shuf -i 0-999999999 -n 1)
fi
if [[ -n $(bash -c 'echo $SRANDOM' 2>/dev/null) ]]; then
    names+=("bash -c 'echo \$SRANDOM'")
    commands+=(-- bash -c 'echo $SRANDOM')
fi
if "$python" -c 'import secrets' 2>/dev/null; then
    names+=("Python secrets.randbelow")
    commands+=(-- "$python" -c 'import secrets; print(secrets.randbelow(10**9))')
fi

rm -f "$out/missed"
"$round_robin" "$rounds" 20 "$out/wall.tsv" "${commands[@]}"

# Instructions one run executes in user space (callgrind), with no environment,
# with 100 more short variables, and with 100 more of a kilobyte each.
short_env=() long_env=()
long_value=$(head -c 1000 /dev/zero | tr '\0' 'x')
for ((i = 0; i < 100; i++)); do
    short_env+=("BENCH_$i=x")
    long_env+=("BENCH_$i=$long_value")
done
instructions() {  # instructions [NAME=VALUE...] PROGRAM: with only that environment
    env -i "${@:1:$#-1}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "${@: -1}" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
: >"$out/programs.tsv"
for i in "${!programs[@]}"; do
    program=${programs[$i]}
    empty=$(instructions "$program")
    short=$(instructions "${short_env[@]}" "$program")
    long=$(instructions "${long_env[@]}" "$program")
    syscalls=-
    if command -v strace >/dev/null; then
        env -i strace -f -qq -o "$out/trace" "$program" >/dev/null
        syscalls=$(grep -vc ' +++ \| --- ' "$out/trace" || true)
    fi
    rss=$(for ((k = 0; k < 21; k++)); do env -i "$exit_rss" "$program"; done | sort -n | sed -n 11p)
    size=-
    [[ $program == "$fresh"/* ]] && size=$(stat -c %s "$program")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$i" "$empty" "$short" "$long" "$syscalls" "$rss" "$size" >>"$out/programs.tsv"
done

export BENCH_NAMES
BENCH_NAMES=$(printf '%s\n' "${names[@]}")
"$python" - "$out/wall.tsv" "$out/programs.tsv" "$rounds" <<'PY'
import os, statistics, sys
wall_file, programs_file, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = os.environ["BENCH_NAMES"].splitlines()
samples = {}
for line in open(wall_file):
    index, ns = line.split()
    samples.setdefault(int(index), []).append(int(ns))
medians = {i: statistics.median(v) for i, v in samples.items()}
floor = medians[1]
print(f"Wall time, {rounds} rounds round-robin (each round runs every command once, in an order shuffled anew):")
print()
print("| command | median wall time (ms) | ratio to the no-libc floor |")
print("|---|---:|---:|")
for i, name in enumerate(names):
    print(f"| {name} | {medians[i] / 1e6:.3f} | {medians[i] / floor:.2f} |")
rows = [line.rstrip("\n").split("\t") for line in open(programs_file)]
print()
print("| program | user instructions, env -i | with 100 more variables | with 100 more of 1 KB each | system calls | RSS at exit (KiB) | size (bytes) |")
print("|---|---:|---:|---:|---:|---:|---:|")
for index, empty, short, long, syscalls, rss, size in rows:
    size_text = f"{int(size):,}" if size != "-" else "—"
    print(f"| {names[int(index)]} | {int(empty):,} | {int(short):,} | {int(long):,} | {syscalls} | {rss} | {size_text} |")
tool = rows[0]
empty, short, long, rss, size = int(tool[1]), int(tool[2]), int(tool[3]), int(tool[5]), int(tool[6])
per_variable = {names[int(r[0])]: (int(r[2]) - int(r[1])) / 100 for r in rows}
ratio = medians[0] / floor
stepping = per_variable[names[0]]
print()
checks = [
    (f"wall median against the no-libc floor at most 1.25: {ratio:.2f}", ratio <= 1.25),
    (f"user instructions per run at most 10,000: {empty:,} (env -i)", empty <= 10000),
    # The kernel puts the auxiliary vector after the environment's pointers,
    # so every start-up steps over them; the contents are what must stay unread.
    (f"stepping over the environment costs at most 10 instructions a variable: {stepping:.1f} "
     f"({short:,} with 100 more variables against {empty:,} with env -i)", stepping <= 10),
    (f"the variables are never read, only stepped over: 100 of 1 KB cost what 100 of 1 byte cost, within 1%: "
     f"{long:,} against {short:,}", abs(long - short) <= short / 100),
    (f"RSS at exit at most 128 KiB: {rss} KiB", rss <= 128),
    (f"size of the tool at most 64 KiB: {size:,} bytes", size <= 65536),
]
for text, met in checks:
    print(f"- {'met' if met else 'MISSED'}: {text}")
print()
print("Instructions each environment variable costs a start-up (with 100 more, against env -i): " +
      ", ".join(f"{name} {cost:.1f}" for name, cost in per_variable.items()))
missed = sum(not met for _, met in checks)
if missed:
    print(f"\nbench: {missed} target(s) missed", file=sys.stderr)
    open(os.path.join(os.path.dirname(wall_file), "missed"), "w").write(f"{missed}\n")
PY

# Under Wine: randexit.exe against a Windows program making the same
# CryptoAPI calls with nothing around them, built by the same toolchain.
windows_tree=$(dirname "$tool")/../windows
exe=$windows_tree/randexit.exe
floor_windows=$windows_tree/bench/bench_floor_windows.exe
if [[ -f $exe && -f $floor_windows ]] && command -v wine >/dev/null; then
    cp "$floor_windows" "$fresh/floor_windows.exe"
    cp "$exe" "$fresh/randexit.exe"
    export WINEPREFIX=$root/build/windows/wineprefix WINEDEBUG=-all
    "$root/tests/windows/wine-run.sh" "$WINEPREFIX" "$fresh/randexit.exe" || true  # makes the prefix if it is new
    wineserver -w  # let the first run's server end, then keep one for all runs,
    wineserver -p  # as a running Windows system has
    wine_rounds=$((rounds / 10))
    # Wine gives the exit status as the number; any status is a run here.
    # Without address randomization, as the tests run Wine (tests/windows/wine-run.sh says why).
    "$round_robin" "$wine_rounds" 5 "$out/wine.tsv" -- sh -c "setarch -R wine '$fresh/randexit.exe'; exit 0" \
        -- sh -c "setarch -R wine '$fresh/floor_windows.exe'; exit 0"
    wineserver -k || true
    "$python" - "$out/wine.tsv" "$wine_rounds" <<'PY'
import statistics, sys
samples = {}
for line in open(sys.argv[1]):
    index, ns = line.split()
    samples.setdefault(int(index), []).append(int(ns))
tool, floor = (statistics.median(samples[i]) for i in (0, 1))
print()
print(f"| under Wine ({sys.argv[2]} rounds, round-robin) | median wall time (ms) | ratio to randexit.exe |")
print("|---|---:|---:|")
print(f"| randexit.exe | {tool / 1e6:.2f} | 1.00 |")
print(f"| floor_windows.exe (the same CryptoAPI calls, nothing else) | {floor / 1e6:.2f} | {floor / tool:.2f} |")
PY
else
    echo
    echo "Under Wine: skipped (build/windows/randexit.exe, its floor or wine is missing)"
fi
# The Windows executables' sizes, each where its tree is built. The ARM64 exe
# is not timed: here it runs under qemu-user, whose cost would be measured.
echo
for tree in windows windows-arm64; do
    built=$(dirname "$tool")/../$tree/randexit.exe
    if [[ -f $built ]]; then
        echo "randexit.exe ($tree) size: $(stat -c %s "$built") bytes"
    else
        echo "randexit.exe ($tree): not built"
    fi
done
[[ ! -f $out/missed ]]
