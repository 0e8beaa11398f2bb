#!/usr/bin/env bash
# The README shows the farm recipes as the files in docs/farm are, which the tests run: each
# file's text stands in the README whole.
#
#   readme_test.sh SOURCE_DIR
set -euo pipefail
readme=$(<"$1/README.md")
status=0
for file in "$1"/docs/farm/*.sh; do
    if [[ $readme != *"$(<"$file")"* ]]; then
        echo "FAILED: README.md does not show ${file#"$1"/} as it is" >&2
        status=1
    fi
done
exit $status
