#!/bin/bash
# One task of a Slurm job array: task I of the array's N draws its share of the frames.
# The folder is shared; 4d is on every node's PATH. Submit it again after a failure or a
# cancel: each task draws only the frames not yet complete (--missing).
#SBATCH --job-name=frames
#SBATCH --array=0-9
#SBATCH --cpus-per-task=16
#SBATCH --output=frames-%A_%a.out
set -euo pipefail
frames=${FRAMES:-2400}
# I from 0, whatever number the array starts at (--array=0-9 or 1-10).
task=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN))
4d --from start.png --frames "$frames" --sweep w=-1.5:1.5 \
    --frame-range "task=$task/$SLURM_ARRAY_TASK_COUNT" --threads "$SLURM_CPUS_PER_TASK" \
    --missing --png frames/bild-%04d.png
