#!/usr/bin/env bash
# Whole process against whole process, warm cache: `tamrel-avg report` of the 90-minute session
# against `cat` of its raw and summary files; prints both times, their ratio and the peak memory
# of the report. Usage: bench/report_vs_cat.sh [BUILD_DIR] (default build/release).
set -euo pipefail
build=${1:-build/release}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
raw=$("$build/bench/write_long_session" "$dir")
sum=${raw%.RAW}.SUM
runs=20
cat "$raw" "$sum" >/dev/null
"$build/src/tamrel-avg" report "$raw" >/dev/null
seconds() { # best of $runs runs of the command
    local best=999
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        best=$(echo "if ($end - $start < $best) $end - $start else $best" | bc -l)
    done
    echo "$best"
}
cat_s=$(seconds cat "$raw" "$sum")
report_s=$(seconds "$build/src/tamrel-avg" report "$raw")
peak=$( { /usr/bin/time -f %M "$build/src/tamrel-avg" report "$raw" >/dev/null; } 2>&1 )
echo "cat: ${cat_s}s  report: ${report_s}s  ratio: $(echo "$report_s / $cat_s" | bc -l | cut -c1-5)"
echo "report peak memory: ${peak} KiB"
