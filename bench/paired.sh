# Timing of whole processes, for the bench scripts to source with their arguments: `paired` runs
# a command and its floor in alternation, `rounds` rounds, and prints the median time of each and
# the median of the per-round ratios.

# What the sourcing scripts share: the build folder (their first argument, default build/release),
# the rounds (ROUNDS, default 15), its tamrel-avg, and a scratch folder removed on exit.
build=${1:-build/release}
rounds=${ROUNDS:-15}
avg=$build/src/tamrel-avg
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Seconds one run of the command takes, its output thrown away.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# paired LABEL FLOOR_LABEL -- COMMAND... -- FLOOR_COMMAND...
paired() {
    local label=$1 floor_label=$2
    shift 3
    local -a cmd=() floor=()
    while [ "$1" != "--" ]; do cmd+=("$1"); shift; done
    shift
    floor=("$@")
    "${cmd[@]}" >/dev/null 2>&1 || true # warm the cache
    "${floor[@]}" >/dev/null 2>&1 || true
    local a b times="" floors="" ratios=""
    for round in $(seq "$rounds"); do
        if ((round % 2)); then
            a=$(seconds "${cmd[@]}")
            b=$(seconds "${floor[@]}")
        else
            b=$(seconds "${floor[@]}")
            a=$(seconds "${cmd[@]}")
        fi
        times+="$a"$'\n'
        floors+="$b"$'\n'
        ratios+=$(echo "$a / $b" | bc -l)$'\n'
    done
    printf '%-9s %-34s %8.2f ms   %-26s %8.2f ms   ratio %.2f\n' "$label" "" \
        "$(echo -n "$times" | median | awk '{ print $1 * 1000 }')" "$floor_label" \
        "$(echo -n "$floors" | median | awk '{ print $1 * 1000 }')" \
        "$(echo -n "$ratios" | median)"
}
