#!/usr/bin/env bash
# The web page's speed in headless Chromium: builds the page (scripts/web --build-only),
# serves it on a free loopback port and runs bench/web_bench.js, which opens the page with
# each thread count and times new views of the typical cube (corners -1.5, side 3) at
# resolution 100 (20/12) and 350 (20/12 and 200/150) on the 640 x 480 canvas, one right after
# the other, and at 350 (20/12) each after 0.3 s at rest (as a key pressed a while after the
# last picture, when the team's threads sleep), then a turn
# of the lit picture at resolution 350 on 1280 x 720 (quick pictures while the mouse drags,
# the whole one at rest).
#
#   bench/web.sh [RUNS [THREADS...]]      (defaults: 15 runs; 4 and 1 threads)
#
# Prints per case the median time of the walk in the worker and from asking for the view to
# its picture on the canvas.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
shift || true
threads=${*:-4 1}
scripts/web --build-only >&2
(cd tests/web && { [ -f node_modules/.package-lock.json ] || npm ci --no-audit --no-fund --loglevel=error; })
coproc server { exec python3 4d/web/serve.py build-web --port 0; }
trap 'kill "$server_PID" 2>/dev/null || true' EXIT
read -r url <&"${server[0]}"
NODE_PATH=$PWD/tests/web/node_modules node bench/web_bench.js "$url" "$runs" $threads
