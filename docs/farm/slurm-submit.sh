#!/bin/bash
# Submits the frames as a job array (slurm-frames.sh beside this file) and the join as a job
# that starts once every task has ended well; sbatch options given here go to the array
# (--array=0-9, --cpus-per-task=16 by default). Prints the two job numbers.
set -euo pipefail
frames=${FRAMES:-2400}
scontrol ping >/dev/null 2>&1 || {
    echo "slurm-submit.sh: no Slurm controller answers here (slurm.conf, SLURM_CONF, munge?)" >&2
    exit 1
}
mkdir -p frames
array=$(sbatch --parsable --export=ALL,FRAMES="$frames" "$@" "$(dirname "$0")/slurm-frames.sh")
join=$(sbatch --parsable --job-name=join --dependency=afterok:"$array" --kill-on-invalid-dep=yes \
    --output=join-%j.out --wrap "4d-join-frames --frames $frames frames/bild-%04d.png film.mkv")
echo "$array $join"
