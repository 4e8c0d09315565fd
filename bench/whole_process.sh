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
# report (/usr/bin/time -v). Then
#   lengths     `report` of one session of 1, 10, 30, 90 and 180 minutes whose periods cover the
#               same share of each (up to the 5398th second, the last a period can reach): the
#               median time (3 x ROUNDS rounds, the lengths taking turns) and peak memory of
#               each, and how far each lies from the straight line through the 10- and
#               180-minute times, and through the 10- and 90-minute times
#   sessions/s  `report` of 1,000 ten-minute sessions at -j 1 and at -j 2, paired
# Usage: bench/whole_process.sh [BUILD_DIR] (default build/release).
set -euo pipefail
. "$(dirname "$0")/paired.sh" "$@"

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

# peak_kib COMMAND...: the peak resident memory of one run.
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }

# The lengths take turns, round by round, so that a slow spell of the machine falls on all of
# them alike; three times the rounds, as their differences are small against a process start.
length_rounds=$((3 * rounds))
echo "report per session length, median of $length_rounds rounds:"
declare -A session times cost
for minutes in 1 10 30 90 180; do
    session[$minutes]=$("$build/bench/write_sessions" "$dir/len$minutes" 1 "$minutes" tiled)
    "$avg" report "${session[$minutes]}" >/dev/null # warm the cache
done
for _ in $(seq "$length_rounds"); do
    for minutes in 1 10 30 90 180; do
        times[$minutes]+="$(seconds "$avg" report "${session[$minutes]}")"$'\n'
    done
done
for minutes in 1 10 30 90 180; do
    cost[$minutes]=$(echo -n "${times[$minutes]}" | median)
    printf '%-9s %4d minutes %27s %8.2f ms   peak memory %6d KiB\n' lengths "$minutes" "" \
        "$(echo "${cost[$minutes]} * 1000" | bc -l)" "$(peak_kib "$avg" report "${session[$minutes]}")"
done
# off_line FROM TO: each length's distance from the line through the FROM- and TO-minute costs.
off_line() {
    local from=$1 to=$2 line=""
    for minutes in 1 10 30 90 180; do
        local expected
        expected=$(echo "${cost[$from]} + (${cost[$to]} - ${cost[$from]}) * ($minutes - $from) / ($to - $from)" | bc -l)
        line+=$(printf ' %d: %+.1f%%' "$minutes" "$(echo "(${cost[$minutes]} / $expected - 1) * 100" | bc -l)")
    done
    echo "lengths   off the line through $from and $to minutes:$line"
}
off_line 10 180
off_line 10 90

rm -rf "$dir"/len*
mapfile -t many < <("$build/bench/write_sessions" "$dir/many" 1000 10)
"$avg" report -j 2 "${many[@]}" >/dev/null # warm the cache
ones="" twos="" ratios=""
for round in $(seq "$rounds"); do
    if ((round % 2)); then
        one=$(seconds "$avg" report -j 1 "${many[@]}")
        two=$(seconds "$avg" report -j 2 "${many[@]}")
    else
        two=$(seconds "$avg" report -j 2 "${many[@]}")
        one=$(seconds "$avg" report -j 1 "${many[@]}")
    fi
    ones+="$one"$'\n'
    twos+="$two"$'\n'
    ratios+=$(echo "$one / $two" | bc -l)$'\n'
done
printf 'sessions  1,000 ten-minute sessions: -j 1 %.0f sessions/s, -j 2 %.0f sessions/s, ratio %.2f\n' \
    "$(echo "1000 / $(echo -n "$ones" | median)" | bc -l)" \
    "$(echo "1000 / $(echo -n "$twos" | median)" | bc -l)" "$(echo -n "$ratios" | median)"
