#!/usr/bin/env bash
# The speed figures against their floors, from one run, on a release build with a warm cache:
#   report      `tamrel-avg report` of a 90-minute session  vs  `cat` of its raw and summary files
#   start-up    `tamrel-avg --version`                       vs  a hello-world built the same way
#   batch       `report -j 2` of 200 ten-minute sessions     vs  `report -j 1` of the same
# each as paired whole-process runs (the two commands alternate, ROUNDS rounds, default 15):
# the median time of each and the median of the per-round ratios. Then
#   listing     a client with 1,000 sessions                 vs  opening every file for 292 bytes
#   scan        10,000 client folders                        vs  reading the same folders plainly
# from the in-process benchmarks (median of ROUNDS repetitions), and the peak memory of the
# report (/usr/bin/time -v). Usage: bench/whole_process.sh [BUILD_DIR] (default build/release).
set -euo pipefail
build=${1:-build/release}
rounds=${ROUNDS:-15}
avg=$build/src/tamrel-avg
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

. "$(dirname "$0")/paired.sh"

# in_process LABEL BENCH_PROGRAM FILTER FLOOR_NAME NAME: ratio of the medians of two benchmarks.
in_process() {
    local label=$1 program=$2 filter=$3 floor_name=$4 name=$5
    local csv
    csv=$("$build/bench/$program" --benchmark_filter="$filter" --benchmark_repetitions="$rounds" \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
    local ours floor
    ours=$(echo "$csv" | awk -F, -v n="\"${name}_median\"" '$1 == n { print $3 }')
    floor=$(echo "$csv" | awk -F, -v n="\"${floor_name}_median\"" '$1 == n { print $3 }')
    printf '%-9s %-34s %8.2f ms   %-26s %8.2f ms   ratio %.2f\n' "$label" "(in process)" \
        "$ours" "$floor_name" "$floor" "$(echo "$ours / $floor" | bc -l)"
}

raw=$("$build/bench/write_long_session" "$dir/long")
"$build/bench/write_sessions" "$dir/batch" 200 10 >"$dir/batch.txt"
mapfile -t batch <"$dir/batch.txt"

echo "whole process, median of $rounds paired rounds:"
paired report "cat of both files" -- "$avg" report "$raw" -- cat "$raw" "${raw%.RAW}.SUM"
paired start-up "hello-world" -- "$avg" --version -- "$build/bench/hello"
paired batch "report -j 1" -- "$avg" report -j 2 "${batch[@]}" -- "$avg" report -j 1 "${batch[@]}"
in_process listing listing_bench 'ReadHeadersOnly|ListClient/exclude_sum:0' ReadHeadersOnly \
    ListClient/exclude_sum:0
in_process scan clients_bench 'Scan' BM_ScanFloorReadRecordsAndSubfolders BM_ScanClientFolders
peak=$(/usr/bin/time -v "$avg" report "$raw" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }')
echo "report of the 90-minute session: peak resident memory $((peak / 1024)) MiB ($peak KiB)"
