#!/usr/bin/env bash
# The walk's one-thread time with the machine's other processors idle and with them busy:
# picture_bench on one thread alone, then THREADS copies of it on one thread each at the
# same time (each its own process, nothing shared but the machine), then a team of THREADS.
# The team's scaling is worth comparing with both one-thread times: what the busy copies
# lose is the machine's (its caches, memory and clocks shared by busy processors), not the
# team's. The typical picture at 350, front first, as a file gets it; best of REPS walks each.
#
#   bench/together.sh [BUILD_DIR [REPS [THREADS]]]
set -euo pipefail
here=$(dirname "$0")
build=${1:-"$here/../build"}
reps=${2:-15}
threads=${3:-$(nproc)}
bench="$build/bench/picture_bench"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The best seconds of the front-first walk at 20/12 and at 200/150, from picture_bench's report.
front() { awk '$3 == "front" && $4 == "first" && $5 ~ /^[0-9]+$/ && $6 ~ /^[0-9.]+$/ { printf "%s %s\n", $2, $6 }' "$@"; }

"$bench" --kinds minus --threads 1 --reps "$reps" >"$tmp/alone"
for i in $(seq "$threads"); do
    "$bench" --kinds minus --threads 1 --reps "$reps" >"$tmp/busy.$i" &
done
wait
"$bench" --kinds minus --threads "$threads" --reps "$reps" >"$tmp/team"

echo "thresholds  one thread alone  one thread, $threads busy (median)  team of $threads  scaling: against alone, against busy"
for t in 20/12 200/150; do
    alone=$(front "$tmp/alone" | awk -v t="$t" '$1 == t { print $2 }')
    busy=$(front "$tmp"/busy.* | awk -v t="$t" '$1 == t { print $2 }' | sort -g |
           awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    team=$(front "$tmp/team" | awk -v t="$t" '$1 == t { print $2 }')
    awk -v t="$t" -v a="$alone" -v b="$busy" -v m="$team" -v n="$threads" 'BEGIN {
        printf "%-11s %16.4f %34.4f %14.4f  %.2f, %.2f\n", t, a, b, m, m / (a / n), m / (b / n) }'
done
