#!/usr/bin/env bash
# Start-up and the team, whole process: `/bin/true` (the process itself), `4d --help` (loading
# and starting the program), and `4d --png FILE` of a picture at resolution 1 (start-up, the
# team, the PNG file and its fsync) on all processors and with --threads 1; each with the
# same view read from a file (--from), so no shell or pipe is timed.
#
#   bench/startup.sh [BUILD_DIR [RUNS [FOLDER]]]
#
# Prints the median and best wall time of RUNS runs in milliseconds and the ratio of the
# medians to /bin/true. The PNG goes to FOLDER (default: a temporary folder under /tmp; its
# filesystem decides the fsync: /dev/shm has none to wait for). Runs are taken in turn, one
# of each command per round, so that a change of the machine's load meets all of them.
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
runs=${2:-101}
program="$build/4d"
out=$(mktemp -d "${3:-/tmp}/4d-startup.XXXXXX")
trap 'rm -rf "$out"' EXIT
printf 'x=-1.5 y=-1.5 z=-1.5 w=0 seite=3 orx=1 ory=1 orz=1 inskin=20 outskin=12 gr=1\n' >"$out/view.txt"

commands=(
    "/bin/true"
    "$program --help"
    "$program --from $out/view.txt --png $out/a.png"
    "$program --threads 1 --from $out/view.txt --png $out/a.png"
)
labels=("/bin/true" "4d --help" "4d --png, resolution 1" "  the same, --threads 1")

# Wall milliseconds of one run (bash's own clock: no process is started to read it).
once() {
    local t0=$EPOCHREALTIME
    $1 >/dev/null 2>&1 </dev/null || true
    local t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'
}

declare -a times
for ((r = 0; r < runs; r++)); do
    for i in "${!commands[@]}"; do times[i]+="$(once "${commands[i]}") "; done
done

median_best() { tr ' ' '\n' | grep . | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)], t[1] }'; }
read -r base _ < <(median_best <<<"${times[0]}")
printf '%-26s %10s %8s %14s\n' command "median ms" "best ms" "x /bin/true"
for i in "${!commands[@]}"; do
    read -r median best < <(median_best <<<"${times[i]}")
    printf '%-26s %10.2f %8.2f %14.2f\n' "${labels[i]}" "$median" "$best" \
        "$(awk -v a="$median" -v b="$base" 'BEGIN { print a / b }')"
done
