#!/usr/bin/env bash
# The README's commands (its sh blocks) name in docs/ only what they run or read there: its
# scripts and the manual page, all present. So no example writes into docs/, where the
# README's own pictures are: an example's output goes to the user's folder.
#
#   readme_commands_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
status=0
paths=$(awk '/^```sh/ { code = 1; next } /^```/ { code = 0 } code' README.md |
        grep -o 'docs/[^][:space:]"'\''`;|&<>()]*' || true)
for path in $paths; do
    case $path in
        *.sh | *.py | *.1) ;;
        *) echo "FAILED: a command in README.md names $path (examples write into the user's folder, not docs/)" >&2
           status=1 ;;
    esac
    [ -f "$path" ] || { echo "FAILED: a command in README.md names $path, which is not there" >&2; status=1; }
done
exit $status
