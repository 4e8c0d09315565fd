#!/usr/bin/env bash
# The trimmed copy against copying the file, on a release build with a warm cache:
#   whole       `tamrel-avg trim` keeping all of a 90-minute recording  vs  `cp` of the file
#   5 to 25     the same keeping minutes 5 to 25                        vs  `cp` of the file
#   durable     the whole trim again                                    vs  `cp`, then `sync` of the copy
# (trim flushes its copy to the disk before it names it; cp does not), as paired whole-process
# runs (ROUNDS rounds, default 15): the median time of each and the median of the per-round
# ratios. Then the peak resident memory of trimming a 180-minute recording whole
# (/usr/bin/time -v), which must stay under 16 MiB whatever the length.
# The recordings hold four EEG channels in one-second blocks and four amplitude streams
# (bench/write_recording.cpp). Usage: bench/trim_vs_cp.sh [BUILD_DIR] (default build/release).
set -euo pipefail
. "$(dirname "$0")/paired.sh" "$@"

raw90=$("$build/bench/write_recording" "$dir" 90)
raw180=$("$build/bench/write_recording" "$dir" 180)
new=$dir/new.RAW

# Each run makes a fresh copy, as trim never replaces a file.
trim() { rm -f "$new" && "$avg" trim "$@"; }
copy() { rm -f "$new" && cp "$1" "$new"; }
copy_synced() { copy "$1" && sync "$new"; }

echo "90-minute recording, $(($(stat -c %s "$raw90") / 1024 / 1024)) MiB; median of $rounds paired rounds:"
paired whole "cp" -- trim "$raw90" "$new" --seconds 0 5400 -- copy "$raw90"
paired "5 to 25" "cp" -- trim "$raw90" "$new" --seconds 300 1500 -- copy "$raw90"
paired durable "cp and sync" -- trim "$raw90" "$new" --seconds 0 5400 -- copy_synced "$raw90"
rm -f "$new"
peak=$(/usr/bin/time -v "$avg" trim "$raw180" "$new" --seconds 0 10800 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident/ { print $2 }')
echo "trim of the 180-minute recording ($(($(stat -c %s "$raw180") / 1024 / 1024)) MiB) whole:" \
    "peak resident memory $((peak / 1024)) MiB ($peak KiB)"
