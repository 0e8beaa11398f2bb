#!/usr/bin/env bash
# docs/animations.md points at the farm recipes the tests run instead of copying them: it
# links every file in docs/farm, and every recipe is either run by a command of its sh
# blocks or run by another recipe (the Slurm job script by its submission).
#
#   readme_test.sh SOURCE_DIR
set -euo pipefail
doc="$1/docs/animations.md"
text=$(<"$doc")
commands=$(awk '/^```sh/ { code = 1; next } /^```/ { code = 0 } code' "$doc")
status=0
for file in "$1"/docs/farm/*.sh; do
    name=${file##*/}
    if [[ $text != *"](farm/$name)"* ]]; then
        echo "FAILED: docs/animations.md does not link docs/farm/$name" >&2
        status=1
    fi
    if [[ $commands == *"docs/farm/$name"* ]]; then
        continue
    fi
    others=$(grep -l -F -- "$name" "$1"/docs/farm/*.sh | grep -v -x -F -- "$file" || true)
    if [ -z "$others" ]; then
        echo "FAILED: docs/animations.md shows no command that runs docs/farm/$name" >&2
        status=1
    fi
done
exit $status
