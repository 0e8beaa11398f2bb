#!/usr/bin/env bash
# For ctest: installs the pinned playwright-core from tests/web/package-lock.json (npm ci,
# once), builds the web page (scripts/web --build-only, which compiles only what changed)
# and drives the page in Chromium (the test files after the program, page_test.js if none)
# against the native program given as the first argument. Exits with 77, which ctest counts
# as skipped, and says why when emscripten, Chromium or Node is missing (scripts/install-deps
# web installs them), or when npm cannot fetch playwright-core from its registry (asked
# twice, within seconds).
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
# playwright-core first, so that a machine without the registry skips before the build.
cd "$root/tests/web"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    log=$(mktemp)
    status=0
    npm ci --no-audit --no-fund --loglevel=error --fetch-retries=1 --fetch-timeout=60000 \
        --fetch-retry-mintimeout=1000 --fetch-retry-maxtimeout=3000 >"$log" 2>&1 || status=$?
    cat "$log" >&2
    # npm's lines for a fetch that failed (npm 9 writes "npm ERR!", later "npm error"): no
    # network or name, a proxy's certificate this machine does not trust, an HTTP error.
    fetch='^npm (ERR!|error) (network |code (E[0-9]{3}|ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET'
    fetch+='|ETIMEDOUT|ENETUNREACH|EHOSTUNREACH|[A-Z_]*CERT[A-Z_]*|ERR_TLS_[A-Z_]*)$)'
    if [ $status -ne 0 ] && grep -qE "$fetch" "$log"; then
        code=$(sed -n 's/^npm \(ERR!\|error\) code //p' "$log" | head -n 1)
        rm -f "$log"
        echo "skipped: npm cannot fetch playwright-core from its registry (${code:-network})"
        exit 77
    fi
    rm -f "$log"
    [ $status -eq 0 ] || exit 1
fi
(cd "$root" && scripts/web --build-only)
FOURD_PROGRAM=$program FOURD_PAGE=$root/build-web exec node --test "${files[@]}"
