#!/usr/bin/env bash
# The import benchmark: builds the Release binaries, generates the inputs
# and times the exporter on each of them, side by side with `wc -l` on the
# same file and with the fgets/strtok/sscanf baseline, then runs the
# micro-benchmarks.
#
# Usage: bench/run.sh [--large] [--runs N] [--no-micro]
#   --large     also time a 1 GB input (about 1 GB of disk while it runs;
#               removed at the end)
#   --runs N    timed runs per figure, after one untimed warm-up (default 5)
#   --no-micro  skip the Google Benchmark micro-benchmarks
#
# Every exporter run happens in the input's own folder under
# build/release/bench-inputs/, beside the sample league's team.csv, with
# standard output sent to /dev/null; the warm-up run's output is kept in
# stdout.txt there.  Times are wall-clock medians, MB are 10^6 bytes, peak
# memory is the peak resident set of the process.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/release
RUNS=5
LARGE=0
MICRO=1
while [ $# -gt 0 ]; do
    case "$1" in
        --large) LARGE=1 ;;
        --runs) RUNS=$2; shift ;;
        --no-micro) MICRO=0 ;;
        *) echo "usage: $0 [--large] [--runs N] [--no-micro]" >&2; exit 2 ;;
    esac
    shift
done
export LC_ALL=C

echo "== Building the Release binaries in $BUILD"
(cd "$ROOT" && cmake --preset release >/dev/null)
cmake --build "$BUILD" -j"$(nproc)" \
    --target tarnwick-export tarnwick-baseline tarnwick-measure tarnwick-micro-bench >/dev/null

EXPORTER=$BUILD/stat/tarnwick-export
BASELINE=$BUILD/bench/tarnwick-baseline
MEASURE=$BUILD/bench/tarnwick-measure
INPUTS=$BUILD/bench-inputs

echo "== Generating the inputs in $INPUTS"
generate=(python3 "$ROOT/bench/generate_inputs.py" "$INPUTS")
if [ "$LARGE" = 1 ]; then
    generate+=(--large)
    trap 'rm -rf "$INPUTS/dropped-1gb"' EXIT
fi
"${generate[@]}"

names=(sample dropped-10mb dropped-100mb diagnostics-10mb diagnostics-100mb)
[ "$LARGE" = 1 ] && names+=(dropped-1gb)

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
state=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$ROOT" status --porcelain -- stat 2>/dev/null)" ]; then
    state="$state with uncommitted changes in stat/"
fi
echo
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}, Linux $(uname -r)"
echo "Exporter: $state, built with $(c++ --version | head -1)"
echo "Runs: $RUNS timed runs per figure after one warm-up; warm page cache;" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
echo

# measure FOLDER WARMUP_OUT COMMAND...: prints median_s min_s max_s peak_kib status cpu_s
measure() {
    local folder=$1 warmup_out=$2
    shift 2
    "$MEASURE" "$RUNS" "$folder" /dev/null "$warmup_out" -- "$@"
}

# MB/s and MiB from seconds and KiB.
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / 1e6 / s }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

declare -A SIZE TIME RSS WC BASE
SAME_MESSAGES=yes
printf '| input | MB | exporter s | MB/s | peak MiB | wc -l s | MB/s | peak MiB | baseline s | MB/s | peak MiB | exporter / wc -l | baseline / exporter |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for name in "${names[@]}"; do
    dir=$INPUTS/$name
    size=$(stat -c %s "$dir/player.csv")
    r=$(measure "$dir" "$dir/stdout.txt" "$EXPORTER")
    read -r e_s _ _ e_kib e_status _ <<<"$r"
    r=$(measure "$dir" /dev/null wc -l player.csv)
    read -r w_s _ _ w_kib _ _ <<<"$r"
    r=$(measure "$dir" "$dir/baseline.txt" "$BASELINE" player.csv)
    read -r b_s _ _ b_kib _ _ <<<"$r"
    if [ "$e_status" != 0 ]; then
        echo "exporter exit status $e_status on $name" >&2
        exit 1
    fi
    # The yardstick must do the loader's work: its messages are the
    # exporter's, from the line after the banner on.
    lines=$(wc -l <"$dir/baseline.txt")
    if ! head -n "$((lines + 2))" "$dir/stdout.txt" | tail -n +3 | cmp -s - "$dir/baseline.txt"; then
        SAME_MESSAGES="no, on $name"
    fi
    SIZE[$name]=$size TIME[$name]=$e_s RSS[$name]=$e_kib WC[$name]=$w_s BASE[$name]=$b_s
    printf '| %s | %.1f | %.3f | %s | %s | %.3f | %s | %s | %.3f | %s | %s | %.1f | %.1f |\n' \
        "$name" "$(awk -v b="$size" 'BEGIN { print b / 1e6 }')" \
        "$e_s" "$(rate "$size" "$e_s")" "$(mib "$e_kib")" \
        "$w_s" "$(rate "$size" "$w_s")" "$(mib "$w_kib")" \
        "$b_s" "$(rate "$size" "$b_s")" "$(mib "$b_kib")" \
        "$(awk -v a="$e_s" -v b="$w_s" 'BEGIN { print a / b }')" \
        "$(awk -v a="$b_s" -v b="$e_s" 'BEGIN { print a / b }')"
done

echo
echo "The baseline prints the exporter's loader messages: $SAME_MESSAGES"
echo "Against the targets:"
d=dropped-100mb
awk -v e="${TIME[$d]}" -v w="${WC[$d]}" -v b="${BASE[$d]}" 'BEGIN {
    printf "  dropped-100mb: %.2f x the time of wc -l (at most 4), %.1f x faster than the baseline (at least 20)\n", e / w, b / e }'
g=diagnostics-100mb
out=$INPUTS/$g/stdout.txt
awk -v eg="${TIME[$g]}" -v sg="${SIZE[$g]}" -v ed="${TIME[$d]}" -v sd="${SIZE[$d]}" \
    -v ob="$(stat -c %s "$out")" -v ol="$(wc -l <"$out")" 'BEGIN {
    printf "  diagnostics-100mb: %.2f x the time per MB of dropped-100mb (at most 2); it prints %d lines, %.1f MB\n", (eg / sg) / (ed / sd), ol, ob / 1e6 }'
big=dropped-100mb
[ "$LARGE" = 1 ] && big=dropped-1gb
awk -v a="${RSS[sample]}" -v b="${RSS[$big]}" -v n="$big" 'BEGIN {
    printf "  peak memory: sample %.2f MiB, %s %.2f MiB: %+.1f%% (within 10%%), both under 8 MiB\n", a / 1024, n, b / 1024, (b - a) * 100 / a }'
# Linear time: the cost of one more MB is the same between every two sizes.
line="  linear time: dropped-lines inputs take"
prev=sample
for name in dropped-10mb dropped-100mb dropped-1gb; do
    [ -n "${TIME[$name]:-}" ] || continue
    line+=$(awk -v t="${TIME[$name]}" -v s="${SIZE[$name]}" -v pt="${TIME[$prev]}" \
        -v ps="${SIZE[$prev]}" -v n="$name" -v p="$prev" 'BEGIN {
        printf " %.2f ms/MB from %s to %s;", (t - pt) * 1e9 / (s - ps), p, n }')
    prev=$name
done
echo "$line the sample run takes $(awk -v t="${TIME[sample]}" 'BEGIN { printf "%.1f", t * 1e3 }') ms in all"

if [ "$MICRO" = 1 ]; then
    echo
    echo "== Micro-benchmarks"
    "$BUILD/bench/tarnwick-micro-bench" --benchmark_min_time=0.2
fi
