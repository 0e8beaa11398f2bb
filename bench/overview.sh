#!/usr/bin/env bash
# The speed figures bench/RESULTS.md keeps side by side, in one report: start-up (startup.sh: the
# process, `4d --help`, a picture at resolution 1), the team's own cost (team_bench), the
# picture's walk on one thread and on all with its scaling (picture_bench, the typical
# picture front first, as a file gets it), and the whole command against the reference
# (command.sh). Run it for the binary before a change and after, at the same load.
#
#   bench/overview.sh [BUILD_DIR [RUNS]]
#
# RUNS (default 21) is the runs of each whole command and the walks of each picture; the
# reference runs 3 times. picture_bench walks in one process, whose heap is warm after the
# first walk; the whole command's walk is a process's first, whose memory is new.
set -euo pipefail
here=$(dirname "$0")
build=${1:-"$here/../build"}
runs=${2:-21}
threads=$(nproc)

echo "== start-up (ms)"
"$here/startup.sh" "$build" "$runs"
echo
echo "== the team of $threads threads (ms)"
"$build/bench/team_bench" --threads "$threads"
echo
echo "== the walk, front first (s), and its scaling"
"$build/bench/picture_bench" --threads "1,$threads" --reps "$runs" --kinds minus |
    grep -E 'front first|passes in'
echo
echo "== the whole command (s)"
"$here/command.sh" "$build" "$runs" 3
