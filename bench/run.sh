#!/usr/bin/env bash
# Measures randexit's whole cost per run (start-up, one draw, one write)
# against a floor program doing the same work in plain C and against the
# tools a user would pick instead, and prints the results as Markdown.
#   bench/run.sh [RUNS]     (make bench runs it after building the tool)
# Needs hyperfine, valgrind, a C compiler and python3; installs nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-500}
tool=$root/build/native/randexit
exe=$root/build/windows/randexit.exe
out=$root/build/bench
mkdir -p "$out"

need() {
    command -v "$1" >/dev/null || { echo "bench: $1 is needed ($2)" >&2; exit 1; }
}
need hyperfine "Debian package hyperfine"
need valgrind "Debian package valgrind"
need cc "Debian package gcc"
# Debian's own interpreter, not a version manager's shim that starts a shell first.
python=$(command -v /usr/bin/python3 || command -v python3) || { echo "bench: python3 is needed" >&2; exit 1; }
[[ -x $tool ]] || { echo "bench: build the tool first (make all)" >&2; exit 1; }

# The floor is linked and hardened as the tool is, so the ratio shows what
# the tool's code adds; the plain static floor shows what that linking costs.
cc -O2 -fPIE -static-pie -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -fstack-clash-protection \
    -fcf-protection=full -Wl,-z,relro,-z,now,-z,noexecstack -s "$root/bench/floor.c" -o "$out/floor"
cc -O2 -static -s "$root/bench/floor.c" -o "$out/floor-static"

names=()
commands=()
missing=()
peer() {  # peer NAME AVAILABLE COMMAND
    if [[ $2 == yes ]]; then
        names+=("$1")
        commands+=("$3")
    else
        missing+=("$1")
    fi
}
have() { command -v "$1" >/dev/null && echo yes || echo no; }
peer "randexit" yes "$tool"
peer "floor (static-pie, hardened like randexit)" yes "$out/floor"
peer "floor (plain static)" yes "$out/floor-static"
peer "/bin/true" yes "/bin/true"
peer "od -An -N4 -tu4 /dev/urandom" "$(have od)" "od -An -N4 -tu4 /dev/urandom"
peer "shuf -i 0-999999999 -n 1" "$(have shuf)" "shuf -i 0-999999999 -n 1"
peer "openssl rand -hex 4" "$(have openssl)" "openssl rand -hex 4"
srandom=no
[[ -n $(bash -c 'echo $SRANDOM' 2>/dev/null) ]] && srandom=yes
peer "bash \$SRANDOM" "$srandom" "bash -c 'echo \$SRANDOM'"
secrets=no
"$python" -c 'import secrets' 2>/dev/null && secrets=yes
peer "Python secrets" "$secrets" "$python -c 'import secrets; print(secrets.randbelow(10**9))'"

hyperfine -N --style none --warmup 20 --runs "$runs" --export-json "$out/wall.json" "${commands[@]}" \
    >/dev/null 2>"$out/hyperfine.log" || { cat "$out/hyperfine.log" >&2; exit 1; }

instructions() {  # instructions PROGRAM: instructions one run executes, by callgrind
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
tool_instructions=$(instructions "$tool")
floor_instructions=$(instructions "$out/floor")
static_instructions=$(instructions "$out/floor-static")

# Peak resident set: the most of 100 runs, each measured by a small static launcher.
cc -O2 -static -s "$root/bench/peak_rss.c" -o "$out/peak_rss"
peak_rss_kib=0
floor_rss_kib=0
for ((i = 0; i < 100; i++)); do
    rss=$("$out/peak_rss" "$tool")
    ((rss > peak_rss_kib)) && peak_rss_kib=$rss
    rss=$("$out/peak_rss" "$out/floor")
    ((rss > floor_rss_kib)) && floor_rss_kib=$rss
done

windows_size=""
[[ -f $exe ]] && windows_size=$(stat -c %s "$exe")

export BENCH_NAMES BENCH_MISSING
BENCH_NAMES=$(printf '%s\n' "${names[@]}")
BENCH_MISSING=$(printf '%s\n' "${missing[@]+"${missing[@]}"}")
"$python" - "$out/wall.json" "$tool_instructions" "$floor_instructions" "$static_instructions" "$peak_rss_kib" \
    "$floor_rss_kib" "$windows_size" "$runs" <<'PY'
import json, os, sys
wall, tool_i, floor_i, static_i, rss, floor_rss, win_size, runs = sys.argv[1:]
names = os.environ["BENCH_NAMES"].splitlines()
missing = [m for m in os.environ["BENCH_MISSING"].splitlines() if m]
medians = [r["median"] for r in json.load(open(wall))["results"]]
base = medians[0]
print(f"| command | median wall time per run (ms, {runs} runs) | ratio to randexit |")
print("|---|---:|---:|")
for name, median in zip(names, medians):
    print(f"| {name} | {median * 1000:.3f} | {median / base:.2f} |")
for name in missing:
    print(f"| {name} | not installed here | |")
tool_i, floor_i, static_i = int(tool_i), int(floor_i), int(static_i)
print()
print("| instructions per run (callgrind) | count | randexit / this |")
print("|---|---:|---:|")
print(f"| randexit | {tool_i:,} | 1.00 |")
print(f"| floor (static-pie, hardened like randexit) | {floor_i:,} | {tool_i / floor_i:.2f} |")
print(f"| floor (plain static) | {static_i:,} | {tool_i / static_i:.2f} |")
print()
print(f"Peak RSS (most of 100 runs): randexit {int(rss)} KiB, floor {int(floor_rss)} KiB")
if win_size:
    print(f"randexit.exe size: {int(win_size):,} bytes")
print()
true_median = medians[names.index("/bin/true")]
checks = [
    (f"instructions at most 1.5x the floor: {tool_i / floor_i:.2f}x", tool_i <= 1.5 * floor_i),
    (f"median wall time at most /bin/true's: {base * 1000:.3f} ms against {true_median * 1000:.3f} ms",
     base <= true_median),
    (f"peak RSS at most 1 MiB: {int(rss)} KiB", int(rss) <= 1024),
]
if win_size:
    checks.append((f"randexit.exe at most 64 KiB: {int(win_size):,} bytes", int(win_size) <= 65536))
for text, met in checks:
    print(f"- {'met' if met else 'MISSED'}: {text}")
PY

# Under Wine: randexit.exe against a Windows program making the same CryptoAPI calls.
if [[ -f $exe ]] && command -v wine >/dev/null && command -v x86_64-w64-mingw32-gcc-posix >/dev/null; then
    # The floor plain, and with MinGW's stock stack protector, libssp, which
    # seeds its guard with a CryptoAPI session of its own at every start
    # (randexit.exe carries its own protector instead, seeded by RtlGenRandom).
    x86_64-w64-mingw32-gcc-posix -O2 -municode -static -s "$root/bench/floor_windows.c" -ladvapi32 \
        -o "$out/floor_windows.exe"
    x86_64-w64-mingw32-gcc-posix -O2 -municode -static -s -fstack-protector-strong \
        "$root/bench/floor_windows.c" -ladvapi32 -o "$out/floor_windows_libssp.exe"
    export WINEPREFIX=$root/build/windows/wineprefix WINEDEBUG=-all
    "$root/cmake/wine-run.sh" "$WINEPREFIX" "$exe" || true  # makes the prefix if it is new
    wineserver -w  # let the first run's server end, then keep one for all runs,
    wineserver -p  # as a running Windows system has
    wine_runs=$((runs / 5))
    hyperfine -N -i --style none --warmup 5 --runs "$wine_runs" --export-json "$out/wine.json" \
        "wine $exe" "wine $out/floor_windows.exe" "wine $out/floor_windows_libssp.exe" >/dev/null 2>"$out/hyperfine-wine.log" ||
        { cat "$out/hyperfine-wine.log" >&2; exit 1; }
    wineserver -k || true
    "$python" - "$out/wine.json" "$wine_runs" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
tool, floor, libssp = (r["median"] for r in results)
print()
print(f"| under Wine ({sys.argv[2]} runs) | median wall time per run (ms) | ratio to randexit.exe |")
print("|---|---:|---:|")
print(f"| randexit.exe | {tool * 1000:.2f} | 1.00 |")
print(f"| floor_windows.exe (the same CryptoAPI calls) | {floor * 1000:.2f} | {floor / tool:.2f} |")
print(f"| floor_windows.exe with libssp's stack protector | {libssp * 1000:.2f} | {libssp / tool:.2f} |")
PY
else
    echo
    echo "Under Wine: skipped (build/windows/randexit.exe, wine or MinGW-w64 is missing)"
fi
