#!/usr/bin/env bash
# The GNU parallel recipe of docs/animations.md (docs/farm/parallel-frames.sh), run as it stands on this
# machine alone (without a machines file, its default): 60 frames in 6 tasks. One frame's
# name is taken by a folder, which no one can replace with a file, root included: its task
# fails with status 1 and a line naming the frame, the recipe fails and joins nothing. With
# the folder gone, the recipe run again runs only that task, which draws only its missing
# frames; the set is then the one run's, byte for byte, and the film shows it. Meanwhile the
# folder never shows a partial frame.
#
#   parallel_test.sh PROGRAM SOURCE_DIR BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v parallel >/dev/null || skip "GNU parallel is not installed (scripts/install-deps test installs it)"
command -v ffmpeg >/dev/null || skip "ffmpeg is not installed (scripts/install-deps test installs it)"
# parallel keeps its files under HOME: here, in the test's folder.
export HOME=$work PARALLEL_HOME=$work/.parallel
recipe=$source_dir/docs/farm/parallel-frames.sh
export FRAMES=60 TASKS=6
unset MACHINES

make_start
make_reference ref 60
mkdir frames
mkdir frames/bild-0025.png  # in task 2 of 6: frames 20 ... 29

watch_frames frames ref
status=0
bash "$recipe" >out 2>err || status=$?
[ $status -ne 0 ] || fail "the recipe succeeded with a frame it could not write"
[ ! -e film.mkv ] || fail "a film was joined from an incomplete set"
grep -qF "frames/bild-0025.png" err || fail "no line names the frame: $(cat err)"
# The job log: six tasks, only task 2 failed, with status 1.
failed=$(awk -F'\t' 'NR > 1 && $7 != 0 { print $7 " " $NF }' frames.log)
[[ $failed =~ ^1\ 4d\ .*--frame-range\ task=2/6\ [^$'\n']*$ ]] || fail "not exactly task 2 failed: $failed"
[ "$(awk 'NR > 1' frames.log | wc -l)" -eq 6 ] || fail "not six tasks in the log"
for ((k = 0; k < 60; k++)); do
    ((k >= 20 && k < 30)) && continue
    printf -v name 'bild-%04d.png' "$k"
    cmp -s "frames/$name" "ref/$name" || fail "frame $name of a task that succeeded is not the one run's"
done

# Again, with the folder gone: only task 2 runs, and only its missing frames are drawn.
rmdir frames/bild-0025.png
note_frames
bash "$recipe" >out 2>err || fail "the recipe run again failed: $(cat err)"
stop_watching
[ "$(awk 'NR > 1' frames.log | wc -l)" -eq 7 ] || fail "not one task more in the log: $(cat frames.log)"
[[ $(tail -n 1 frames.log | awk -F'\t' '{ print $7 " " $NF }') =~ ^0\ 4d\ .*--frame-range\ task=2/6\  ]] ||
    fail "the task run again is not task 2: $(tail -n 1 frames.log)"
resumed_to_the_reference 60
echo "parallel: 6 tasks, the failed one run again alone; $kept_frames frames kept, the set is the one run's"
