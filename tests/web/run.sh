#!/usr/bin/env bash
# For ctest: builds the web page (scripts/web --build-only, which compiles only what
# changed), installs the pinned playwright-core from tests/web/package-lock.json (npm ci,
# once) and drives the page in Chromium (the test files after the program, page_test.js
# if none) against the native program given as the first argument. Exits with 77, which ctest counts as skipped, and says why when
# emscripten, Chromium or Node is missing (scripts/install-deps web installs them).
set -euo pipefail
program=$1
shift
files=(page_test.js)
[ $# -eq 0 ] || files=("$@")
root=$(cd "$(dirname "$0")/../.." && pwd)
for need in em++:emscripten chromium:chromium node:nodejs npm:npm; do
    if ! command -v "${need%%:*}" >/dev/null; then
        echo "skipped: ${need##*:} is not installed (scripts/install-deps web)"
        exit 77
    fi
done
cd "$root"
scripts/web --build-only
cd tests/web
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
FOURD_PROGRAM=$program FOURD_PAGE=$root/build-web exec node --test "${files[@]}"
