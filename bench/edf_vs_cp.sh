#!/usr/bin/env bash
# The EDF+ export against copying the recording, on a release build with a warm cache:
#   export      `tamrel-avg edf` of a 90-minute recording (four EEG channels, the amplitude
#               streams, a summary with periods)              vs  `cp` of its .RAW into the folder
#   durable     the same export                               vs  `cp`, then `sync` of the copy
# (the export flushes both files to the disk before it names them; cp does not), as paired
# whole-process runs (ROUNDS rounds, default 15): the median time of each and the median of the
# per-round ratios. Then the peak resident memory of exporting recordings of 10, 30, 90 and 180
# minutes (/usr/bin/time -v), which must stay flat whatever the length.
# Usage: bench/edf_vs_cp.sh [BUILD_DIR] (default build/release).
set -euo pipefail
. "$(dirname "$0")/paired.sh" "$@"

raw90=$("$build/bench/write_recording" "$dir" 90)
out=$dir/out
mkdir "$out"

# Each run writes into an empty folder, as an export never replaces a file.
export_edf() { rm -f "$out"/* && "$avg" edf "$out" "$@"; }
copy() { rm -f "$out"/* && cp "$1" "$out/"; }
copy_synced() { copy "$1" && sync "$out/$(basename "$1")"; }

echo "90-minute recording, $(($(stat -c %s "$raw90") / 1024 / 1024)) MiB; median of $rounds paired rounds:"
paired export "cp of the .RAW" -- export_edf "$raw90" -- copy "$raw90"
paired durable "cp and sync" -- export_edf "$raw90" -- copy_synced "$raw90"

for minutes in 10 30 90 180; do
    raw=$("$build/bench/write_recording" "$dir" "$minutes")
    rm -f "$out"/*
    peak=$(/usr/bin/time -v "$avg" edf "$out" "$raw" 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident/ { print $2 }')
    echo "export of the $minutes-minute recording ($(($(stat -c %s "$raw") / 1024 / 1024)) MiB):" \
        "peak resident memory $((peak / 1024)) MiB ($peak KiB)"
done
