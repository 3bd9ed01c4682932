#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each fuzz target for the given number
# of seconds, 60 unless told otherwise, from the committed seeds and the
# inputs earlier runs kept in build/fuzz/runs/.  Fails on any finding: a
# crash, a sanitizer report, a broken check, a run longer than 10 s, or a
# memory blow-up.  A finding's input is left in build/fuzz/runs/TARGET-findings/
# (cleared at the start of the next run); replay it with
#   build/fuzz/fuzz/fuzz_TARGET build/fuzz/runs/TARGET-findings/crash-...
#
#   fuzz/run.sh [seconds]            e.g. fuzz/run.sh 3600 for an hour each
#   FUZZ_JOBS=4 fuzz/run.sh 600      four processes per target
set -euo pipefail

seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

runs=$root/build/fuzz/runs
mkdir -p "$runs"
if ! { cmake --preset fuzz && cmake --build build/fuzz -j"$(nproc)" --target fuzz_lines fuzz_export fuzz_normalize fuzz_build fuzz_workbook; } \
    >"$runs/build.log" 2>&1; then
    cat "$runs/build.log"
    echo "fuzz targets: build failed"
    exit 1
fi
status=0
for target in lines export normalize build workbook; do
    case $target in
        lines) max_len=8192 ;;    # two reads' worth of line
        export) max_len=16384 ;;  # two teams of the sample league
        normalize) max_len=8192 ;;  # a few records of either file
        build) max_len=16384 ;;  # two teams of the sample league, as a spreadsheet writes them
        workbook) max_len=65536 ;;  # the seed workbooks: a few players and teams
    esac
    corpus=$runs/$target-corpus
    findings=$runs/$target-findings
    log=$runs/$target.log
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"
    parallel=()
    if [ "$jobs" -gt 1 ]; then
        parallel=(-fork="$jobs")
    fi
    echo "fuzz_$target: running for ${seconds}s (log: $log)"
    set +e
    "build/fuzz/fuzz/fuzz_$target" "${parallel[@]}" \
        -dict=fuzz/tarnwick.dict -max_len="$max_len" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
    code=$?
    set -e
    executions=$(grep -oE '^(stat::number_of_executed_units: *[0-9]+|#[0-9]+)' "$log" | tail -n 1 |
        grep -oE '[0-9]+$' || echo 0)
    found=$(find "$findings" -type f | wc -l)
    if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
        echo "fuzz_$target: FINDING (exit code $code, $found input(s) in $findings)"
        grep -E 'ERROR|runtime error|check failed|fuzz_export:|SUMMARY' "$log" | head -n 20 || true
        status=1
    else
        echo "fuzz_$target: $executions executions in ${seconds}s, no finding"
    fi
done
exit $status
