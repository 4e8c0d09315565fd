#!/usr/bin/env bash
# The BIDS export against the EDF+ export it is made of, on a release build with a warm cache:
#   bids      `tamrel-avg bids` of the demo client C1001's ten sessions (the dataset: each
#             session's EEG file with its sidecars, and the derivative's amplitude streams,
#             per-period figures and trend)                 vs  `tamrel-avg edf` of the same files
#   deidentified  the same with --deidentify               vs  `tamrel-avg edf --deidentify`
# as paired whole-process runs (ROUNDS rounds, default 15): the median time of each and the
# median of the per-round ratios, which should stay at or below 1.5 (said on the last line).
# Usage: bench/bids_vs_edf.sh [BUILD_DIR] (default build/release).
set -euo pipefail
. "$(dirname "$0")/paired.sh" "$@"

"$build/src/tamrel-demo" "$dir/suite" >/dev/null
files=("$dir"/suite/Clients/C1001/*/*.RAW)
edf=$dir/edf
mkdir "$edf"

# Each run writes into a fresh folder, as neither export writes over what is there.
export_bids() { rm -rf "$dir/bids" && "$avg" bids "$dir/bids" --subject 01 "$@"; }
export_edf() { rm -f "$edf"/* && "$avg" edf "$edf" "$@"; }

# Both must work before they are timed: a failing run is fast.
export_bids "${files[@]}" >/dev/null
export_edf "${files[@]}" >/dev/null

echo "demo client C1001, ${#files[@]} sessions," \
    "$(du -cb "${files[@]}" | tail -n 1 | awk '{ printf "%.1f MiB", $1 / 1048576 }') of" \
    "recordings; median of $rounds paired rounds:"
summary=$(paired bids "tamrel-avg edf" -- export_bids "${files[@]}" -- export_edf "${files[@]}")
echo "$summary"
deidentified=$(paired deid "tamrel-avg edf --deidentify" -- export_bids --deidentify \
    "${files[@]}" -- export_edf --deidentify "${files[@]}")
echo "$deidentified"
worst=$(printf '%s\n%s\n' "$summary" "$deidentified" | awk '{ print $NF }' | sort -g | tail -n 1)
echo "the dataset's overhead: at most ${worst}x the EDF+ export (target: 1.5x or less)" \
    "$(awk -v r="$worst" 'BEGIN { print (r <= 1.5) ? "- met" : "- NOT met" }')"
