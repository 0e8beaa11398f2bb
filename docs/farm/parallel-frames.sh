#!/bin/bash
# The frames of an animation in TASKS tasks on the machines listed in the file MACHINES
# (default `machines`, one a line: `:` is this machine, others as ssh reaches them without
# a password, e.g. `user@host`; without MACHINES or `machines`, this machine alone), one
# task at a time on each, all its processors for the task. The folder is shared, at the same
# path on every machine; 4d and 4d-join-frames are on every machine's PATH. Run it again
# after a failure: only the tasks that failed run again (--resume-failed, from frames.log),
# and each draws only the frames not yet complete (--missing). The last step joins them.
set -euo pipefail
frames=${FRAMES:-2400}
tasks=${TASKS:-10}
if [ -n "${MACHINES:-}" ] || [ -f machines ]; then
    logins=(--sshloginfile "${MACHINES:-machines}")
else
    logins=(--sshlogin :)
fi
mkdir -p frames
seq 0 $((tasks - 1)) |
    parallel "${logins[@]}" --jobs 1 --workdir . \
        --joblog frames.log --resume-failed \
        4d --from start.png --frames "$frames" --sweep w=-1.5:1.5 \
        --frame-range "task={}/$tasks" --missing --png frames/bild-%04d.png
4d-join-frames --frames "$frames" frames/bild-%04d.png film.mkv
