#!/usr/bin/env bash
# The import benchmark: builds the Release binaries, generates the inputs
# and times the exporter on each of them, side by side with `wc -l` on the
# same file and with the fgets/strtok/sscanf baseline, times
# `tarnwick-inspect normalize` and `build` beside the exporter on the 100 MB
# input, `check` beside it on long lines and on the 100 MB input, `workbook`
# on the sample and on 1,750 players, times the
# Windows build under wine beside the Linux one (where wine
# and the mingw-w64 compiler are installed), then runs the micro-benchmarks.
#
# Usage: bench/run.sh [--large] [--runs N] [--wine-runs N] [--wine-cpu N] [--no-wine]
#                     [--no-micro] [--no-editor]
#   --large        also time a 1 GB input (about 1 GB of disk while it runs;
#                  removed at the end)
#   --runs N       timed runs per figure, after one untimed warm-up (default 5);
#                  the exporter, wc -l and the baseline take turns
#   --wine-runs N  timed rounds of the Windows comparison (default 15): wine's
#                  start varies more from run to run than the work measured
#   --wine-cpu N   run the Windows comparison, the wine server and the Linux
#                  exporter it is held against, on CPU N alone: on a virtual
#                  machine a wine server request that wakes the server on
#                  another CPU can cost ten times one on the same CPU
#   --no-wine      skip the Windows build under wine
#   --no-micro     skip the Google Benchmark micro-benchmarks
#   --no-editor    skip the league editor's benchmarks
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
WINE_RUNS=15
LARGE=0
COMPARE_WINE=1
WINE_CPU=
MICRO=1
EDITOR=1
while [ $# -gt 0 ]; do
    case "$1" in
        --large) LARGE=1 ;;
        --runs) RUNS=$2; shift ;;
        --wine-runs) WINE_RUNS=$2; shift ;;
        --wine-cpu) WINE_CPU=$2; shift ;;
        --no-wine) COMPARE_WINE=0 ;;
        --no-micro) MICRO=0 ;;
        --no-editor) EDITOR=0 ;;
        *) echo "usage: $0 [--large] [--runs N] [--wine-runs N] [--wine-cpu N] [--no-wine] [--no-micro] [--no-editor]" >&2; exit 2 ;;
    esac
    shift
done
export LC_ALL=C

echo "== Building the Release binaries in $BUILD"
(cd "$ROOT" && cmake --preset release >/dev/null)
cmake --build "$BUILD" -j"$(nproc)" \
    --target tarnwick-export tarnwick-inspect tarnwick-baseline tarnwick-measure \
    tarnwick-micro-bench tarnwick-edit-bench >/dev/null

EXPORTER=$BUILD/stat/tarnwick-export
INSPECT=$BUILD/inspect/tarnwick-inspect
BASELINE=$BUILD/bench/tarnwick-baseline
MEASURE=$BUILD/bench/tarnwick-measure
INPUTS=$BUILD/bench-inputs

echo "== Generating the inputs in $INPUTS"
# At the end the 1 GB input goes, and the wine server started here stops.
WINE_SERVER=0
cleanup() {
    if [ "$LARGE" = 1 ]; then
        rm -rf "$INPUTS/dropped-1gb"
    fi
    if [ "$WINE_SERVER" = 1 ]; then
        wineserver -k 2>/dev/null || true
    fi
}
trap cleanup EXIT
generate=(python3 "$ROOT/bench/generate_inputs.py" "$INPUTS")
if [ "$LARGE" = 1 ]; then
    generate+=(--large)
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
echo "Runs: $RUNS timed runs per figure, in turns, after one warm-up; warm page cache;" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
echo

# The exporter, wc -l and the baseline take turns, one run each per input
# per round, and every round goes over all the inputs, so that a change in
# the machine's load between runs falls on all programs and inputs alike
# (the targets compare inputs with each other as well as programs).  In
# round 1 each starts with its warm-up run, whose standard output is kept;
# later rounds time one run each.
# measure_once FOLDER WARMUP_OUT KEY COMMAND...: times one run of COMMAND
# (after a warm-up run unless WARMUP_OUT is -) and adds its wall time to
# SAMPLES[KEY], its peak memory to PEAK[KEY] and its exit status to STATUS[KEY].
declare -A SAMPLES PEAK STATUS
PIN=()
measure_once() {  # measure_once FOLDER WARMUP_OUT KEY COMMAND...
    local folder=$1 warmup_out=$2 key=$3 r s kib status
    shift 3
    # The runner itself is pinned where asked, so its child inherits the CPU
    # without a taskset of its own in the time measured.
    r=$("${PIN[@]}" "$MEASURE" 1 "$folder" /dev/null "$warmup_out" -- "$@")
    read -r s _ _ kib status _ <<<"$r"
    SAMPLES[$key]+="$s "
    [ "$kib" -gt "${PEAK[$key]:-0}" ] && PEAK[$key]=$kib
    STATUS[$key]=$status
}
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
    print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# MB/s and MiB from seconds and KiB.
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / 1e6 / s }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

declare -A SIZE TIME RSS WC BASE
SAME_MESSAGES=yes
printf '| input | MB | exporter s | MB/s | peak MiB | wc -l s | MB/s | peak MiB | baseline s | MB/s | peak MiB | exporter / wc -l | baseline / exporter |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for ((round = 1; round <= RUNS; ++round)); do
    for name in "${names[@]}"; do
        dir=$INPUTS/$name
        out=-
        [ "$round" = 1 ] && out=$dir/stdout.txt
        measure_once "$dir" "$out" "$name exporter" "$EXPORTER"
        [ "$round" = 1 ] && out=/dev/null
        measure_once "$dir" "$out" "$name wc" wc -l player.csv
        [ "$round" = 1 ] && out=$dir/baseline.txt
        measure_once "$dir" "$out" "$name baseline" "$BASELINE" player.csv
        if [ "$name" = dropped-100mb ]; then
            # normalize writes the same 100 MB again, replaced durably (fsync,
            # rename) as the exporter replaces its files; to /dev/null it is
            # the reading and the checking alone.
            [ "$round" = 1 ] && out=/dev/null
            measure_once "$dir" "$out" "normalize file" "$INSPECT" normalize player.csv normalized.csv
            [ "$round" = 1 ] && out=/dev/null
            measure_once "$dir" "$out" "normalize null" "$INSPECT" normalize player.csv /dev/null
            # build does both in one: the spreadsheet reader, the loaders,
            # the checks and the writers.  Every team of this input has a
            # line and no player, which the editor's checks stop at, so it is
            # forced to write (and then says 0).
            [ "$round" = 1 ] && out=/dev/null
            measure_once "$dir" "$out" "build" "$INSPECT" build --force
        fi
    done
done
if ! cmp -s "$INPUTS/dropped-100mb/player.csv" "$INPUTS/dropped-100mb/normalized.csv"; then
    echo "normalize changed dropped-100mb, which is in the strict form already" >&2
    exit 1
fi
rm -f "$INPUTS/dropped-100mb/normalized.csv"
for key in "normalize file" "normalize null"; do
    if [ "${STATUS[$key]}" != 0 ]; then
        echo "$key: exit status ${STATUS[$key]} on dropped-100mb" >&2
        exit 1
    fi
done
if [ "${STATUS[build]}" != 0 ]; then
    echo "build: exit status ${STATUS[build]} on dropped-100mb" >&2
    exit 1
fi
for name in "${names[@]}"; do
    dir=$INPUTS/$name
    size=$(stat -c %s "$dir/player.csv")
    e_s=$(median "${SAMPLES[$name exporter]}") e_kib=${PEAK[$name exporter]}
    e_status=${STATUS[$name exporter]}
    w_s=$(median "${SAMPLES[$name wc]}") w_kib=${PEAK[$name wc]}
    b_s=$(median "${SAMPLES[$name baseline]}") b_kib=${PEAK[$name baseline]}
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
n_file=$(median "${SAMPLES[normalize file]}") n_null=$(median "${SAMPLES[normalize null]}")
awk -v e="${TIME[$d]}" -v f="$n_file" -v z="$n_null" -v kf="${PEAK[normalize file]}" \
    -v s="${SIZE[$d]}" 'BEGIN {
    printf "  normalize on dropped-100mb: reading and checking (to /dev/null) %.3f s, %.2f x the exporter'"'"'s %.3f s (at most 1), %.0f MB/s; writing the 100 MB to a file and making it durable (fsync, rename) %.3f s, %.2f x; peak %.2f MiB\n", z, z / e, e, s / 1e6 / z, f, f / e, kf / 1024 }'
b_s=$(median "${SAMPLES[build]}")
awk -v b="$b_s" -v e="${TIME[$d]}" -v f="$n_file" -v k="${PEAK[build]}" 'BEGIN {
    printf "  build --force on dropped-100mb: %.3f s, %.2f x normalize to a file and the exporter one after the other (%.3f s; at most 1.5); peak %.1f MiB\n", b, b / (f + e), f + e, k / 1024 }'

# check beside the exporter: on one line of 2, 4 and 8 MB, which draws a
# message for each of its fields, and on the 100 MB league.  Time per MB
# must stay the same from one line to the next (its cost grows with the
# input, not with the input times its messages) and peak memory flat.
CHECK_NAMES=(long-line-2mb long-line-4mb long-line-8mb dropped-100mb)
for ((round = 1; round <= RUNS; ++round)); do
    for name in "${CHECK_NAMES[@]}"; do
        dir=$INPUTS/$name
        out=-
        [ "$round" = 1 ] && out=/dev/null
        measure_once "$dir" "$out" "$name check-exporter" "$EXPORTER"
        measure_once "$dir" "$out" "$name check" "$INSPECT" check
    done
done
echo
printf '| input | MB | exporter s | ms/MB | peak MiB | check s | ms/MB | peak MiB | check / exporter |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for name in "${CHECK_NAMES[@]}"; do
    size=$(stat -c %s "$INPUTS/$name/player.csv")
    e_s=$(median "${SAMPLES[$name check-exporter]}") c_s=$(median "${SAMPLES[$name check]}")
    awk -v n="$name" -v b="$size" -v e="$e_s" -v c="$c_s" -v ek="${PEAK[$name check-exporter]}" \
        -v ck="${PEAK[$name check]}" 'BEGIN {
        printf "| %s | %.1f | %.3f | %.1f | %.1f | %.3f | %.1f | %.1f | %.1f |\n", n, b / 1e6,
            e, e * 1e9 / b, ek / 1024, c, c * 1e9 / b, ck / 1024, c / e }'
done
echo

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

# The Windows build under wine beside the Linux one, on dropped-100mb.  A
# wine server kept running (wineserver -p) serves every start; a run in an
# empty folder (which fails at once: there is no player.csv) measures wine's
# start, and the rest of a dropped-100mb run is the Windows build's own work,
# held against the Linux build's.  The three take turns, one run each per
# round.  The Windows build runs in a folder of its own beside the input,
# whose data files and messages (but for CR LF line ends) must be the Linux
# build's.
MINGW=x86_64-w64-mingw32-g++-posix
if [ "$COMPARE_WINE" = 1 ] && { ! command -v wine >/dev/null 2>&1 ||
    ! command -v wineserver >/dev/null 2>&1 || ! command -v "$MINGW" >/dev/null 2>&1; }; then
    echo
    echo "== The Windows build under wine: skipped (it needs wine and $MINGW)"
    COMPARE_WINE=0
fi
if [ "$COMPARE_WINE" = 1 ]; then
    WIN_BUILD=$ROOT/build/windows-release
    echo
    echo "== The Windows build under wine, beside the Linux one, in $WIN_BUILD"
    (cd "$ROOT" && cmake --preset windows-release >/dev/null &&
        cmake --build --preset windows-release --target tarnwick-export >/dev/null)
    WIN_EXPORTER=$WIN_BUILD/stat/tarnwick-export.exe
    export WINEPREFIX=$WIN_BUILD/wine-prefix WINEDEBUG=-all
    # The prefix is made once (about 15 s) as the tests make theirs, which
    # waits for the prefix's server to end: one that stays, left by a run
    # that was stopped, is ended first.  Then the server that made it gives
    # way to one that stays.
    wineserver -k 2>/dev/null || true
    WINE=$(command -v wine) sh "$ROOT/cmake/wine-run.sh" cmd.exe /c exit >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    pinned=()
    if [ -n "$WINE_CPU" ]; then
        pinned=(taskset -c "$WINE_CPU")
    fi
    "${pinned[@]}" wineserver -p
    WINE_SERVER=1
    PIN=("${pinned[@]}")
    norandom=()
    if setarch "$(uname -m)" -R true >/dev/null 2>&1; then
        norandom=(setarch "$(uname -m)" -R)  # as in cmake/wine-run.sh
    fi
    d=$INPUTS/dropped-100mb
    win_dir=$INPUTS/windows-dropped-100mb
    empty_dir=$INPUTS/windows-empty
    rm -rf "$win_dir" "$empty_dir"
    mkdir -p "$win_dir" "$empty_dir"
    ln "$d/player.csv" "$win_dir/player.csv" 2>/dev/null || cp "$d/player.csv" "$win_dir/player.csv"
    cp "$d/team.csv" "$win_dir/team.csv"
    for ((round = 1; round <= WINE_RUNS; ++round)); do
        out=-
        [ "$round" = 1 ] && out=/dev/null
        measure_once "$d" "$out" "wine linux" "$EXPORTER"
        [ "$round" = 1 ] && out=$INPUTS/windows-empty.txt
        measure_once "$empty_dir" "$out" "wine empty" "${norandom[@]}" wine "$WIN_EXPORTER"
        [ "$round" = 1 ] && out=$win_dir/stdout.txt
        measure_once "$win_dir" "$out" "wine 100mb" "${norandom[@]}" wine "$WIN_EXPORTER"
    done
    PIN=()
    if [ "${STATUS[wine 100mb]}" != 0 ]; then
        echo "the Windows exporter's exit status ${STATUS[wine 100mb]} on dropped-100mb" >&2
        exit 1
    fi
    same=yes
    for f in "$d"/*.DAT "$d/tarnwickplyr.dat"; do
        cmp -s "$f" "$win_dir/${f##*/}" || same="no, ${f##*/} differs"
    done
    if [ "$(cd "$d" && ls -A -- *.DAT tarnwickplyr.dat)" != \
        "$(cd "$win_dir" && ls -A | grep -v -x -e player.csv -e team.csv -e stdout.txt)" ]; then
        same="no, the Windows build left other files"
    fi
    if ! sed 's/\r$//' "$win_dir/stdout.txt" | cmp -s - "$d/stdout.txt"; then
        same="no, the messages differ"
    fi
    # stats KEY: the median, the fastest and the slowest run.
    stats() { tr ' ' '\n' <<<"${SAMPLES[$1]}" | grep . | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.3f | %.3f | %.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'; }
    echo "Wine: $(wine --version 2>/dev/null), built with $("$MINGW" --version | head -1);" \
        "$WINE_RUNS rounds, in turns, after one warm-up each${WINE_CPU:+, all on CPU $WINE_CPU}"
    echo
    printf '| run | median s | fastest s | slowest s |\n|---|---:|---:|---:|\n'
    printf '| Linux exporter, dropped-100mb | %s |\n' "$(stats "wine linux")"
    printf '| Windows exporter under wine, empty folder: starting wine | %s |\n' "$(stats "wine empty")"
    printf '| Windows exporter under wine, dropped-100mb | %s |\n' "$(stats "wine 100mb")"
    echo
    fastest() { tr ' ' '\n' <<<"${SAMPLES[$1]}" | grep . | sort -g | head -1; }
    awk -v l="$(median "${SAMPLES[wine linux]}")" -v e="$(median "${SAMPLES[wine empty]}")" \
        -v w="$(median "${SAMPLES[wine 100mb]}")" -v fl="$(fastest "wine linux")" \
        -v fe="$(fastest "wine empty")" -v fw="$(fastest "wine 100mb")" -v same="$same" 'BEGIN {
        printf "  own work on dropped-100mb (the run less the empty-folder run): Windows %.3f s, Linux %.3f s (medians): %.2f x (at most 1.5); from the fastest runs %.2f x\n", w - e, l, (w - e) / l, (fw - fe) / fl
        printf "  the same data files and messages (CR LF aside) as the Linux build: %s\n", same }'
fi

# The workbook: `tarnwick-inspect workbook --force` on the sample league's
# CSV files and on the 1,750 players of the editor's benchmark (the sample's
# 750 on rosters and 1,000 free agents, copies of its first free agent under
# new IDs), and on the sample's data files; each written safely onto
# league.xlsx in its folder.
echo
echo "== The workbook"
WB=$INPUTS/workbook
rm -rf "$WB"
mkdir -p "$WB/sample" "$WB/players-1750" "$WB/data-files"
cp "$ROOT/examples/player.csv" "$ROOT/examples/team.csv" "$WB/sample/"
cp "$ROOT/examples/team.csv" "$WB/players-1750/"
awk -F, -v OFS=, '$6 == "\"FA\"" { if (!agent) agent = $0; next } { print }
    END { n = split(agent, f, ","); for (i = 0; i < 1000; ++i) { f[5] = "\"" 5001 + i "\"";
        line = f[1]; for (k = 2; k <= n; ++k) line = line "," f[k]; print line } }' \
    "$ROOT/examples/player.csv" >"$WB/players-1750/player.csv"
cp "$ROOT/examples/player.csv" "$ROOT/examples/team.csv" "$WB/data-files/"
(cd "$WB/data-files" && "$EXPORTER" >/dev/null)
for ((round = 1; round <= RUNS; ++round)); do
    for name in sample players-1750 data-files; do
        out=-
        [ "$round" = 1 ] && out=/dev/null
        measure_once "$WB/$name" "$out" "workbook $name" "$INSPECT" workbook --force
    done
done 2>/dev/null  # its line saying what it read; the exit status is checked below
printf '| league | players | workbook s | peak MiB | workbook KB |\n|---|---:|---:|---:|---:|\n'
for name in sample players-1750 data-files; do
    if [ "${STATUS[workbook $name]}" != 0 ]; then
        echo "workbook: exit status ${STATUS[workbook $name]} on $name" >&2
        exit 1
    fi
    players=$(wc -l <"$WB/$name/player.csv")
    [ "$name" = data-files ] && players=$(($(stat -c %s "$WB/$name/tarnwickplyr.dat") / 200))
    printf '| %s | %d | %.3f | %s | %.0f |\n' "$name" "$players" \
        "$(median "${SAMPLES[workbook $name]}")" "$(mib "${PEAK[workbook $name]}")" \
        "$(awk -v b="$(stat -c %s "$WB/$name/league.xlsx")" 'BEGIN { print b / 1e3 }')"
done

# The workbook read back: `build league.xlsx` on the workbooks just written
# of the sample and of the 1,750 players, beside the CSV `build` of the same
# league, each in a folder of its own that it writes the data files into.
echo
echo "== The workbook read back"
for name in sample players-1750; do
    mkdir -p "$WB/$name-xlsx" "$WB/$name-csv"
    cp "$WB/$name/league.xlsx" "$WB/$name-xlsx/"
    cp "$WB/$name/player.csv" "$WB/$name/team.csv" "$WB/$name-csv/"
done
for ((round = 1; round <= RUNS; ++round)); do
    for name in sample players-1750; do
        out=-
        [ "$round" = 1 ] && out=/dev/null
        measure_once "$WB/$name-xlsx" "$out" "xlsx $name" "$INSPECT" build --force league.xlsx
        measure_once "$WB/$name-csv" "$out" "csv $name" "$INSPECT" build --force
    done
done >/dev/null
printf '| league | build league.xlsx s | peak MiB | build (CSV) s | peak MiB |\n|---|---:|---:|---:|---:|\n'
for name in sample players-1750; do
    for key in "xlsx $name" "csv $name"; do
        if [ "${STATUS[$key]}" != 0 ]; then
            echo "build: exit status ${STATUS[$key]} on $key" >&2
            exit 1
        fi
    done
    printf '| %s | %.3f | %s | %.3f | %s |\n' "$name" \
        "$(median "${SAMPLES[xlsx $name]}")" "$(mib "${PEAK[xlsx $name]}")" \
        "$(median "${SAMPLES[csv $name]}")" "$(mib "${PEAK[csv $name]}")"
done

if [ "$MICRO" = 1 ]; then
    echo
    echo "== Micro-benchmarks"
    "$BUILD/bench/tarnwick-micro-bench" --benchmark_min_time=0.2
fi

# The league editor: its server over a real HTTP client on a league of
# 1,750 players (an edit answered with its problems' changes, an undo and a
# redo, the size of their answers, the league's load, memory over 10,000
# edits), and its page in headless Chromium (ready after a fresh load),
# where Chromium, chromedriver and Debian's selenium are.
if [ "$EDITOR" = 1 ]; then
    echo
    echo "== The league editor"
    "$BUILD/bench/tarnwick-edit-bench" 10000
    /usr/bin/python3 "$ROOT/bench/edit_page_bench.py" "$INSPECT" 30 ||
        [ $? = 77 ] || echo "  the page's benchmark failed" >&2
fi
