#!/usr/bin/env bash
# The web page's kernel alone, in Node (bench/web_kernel.cpp): builds it with emscripten as
# scripts/web builds the page's core (into build-wasm/kernel/), natively with g++ for the
# checksum, and runs both at 20/12 and 200/150. The checksums must agree.
#
#   bench/web_kernel.sh [RUNS]      (default 25)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-25}
scripts/install-deps web
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
out=build-wasm/kernel
mkdir -p "$out/include" "$out/native"
ln -sfn /usr/include/hwy "$out/include/hwy"  # not -I/usr/include: see scripts/web
sources=(4d/core/kernel/kernel.cpp 4d/core/kernel/kernel_simd.cpp 4d/core/kernel/kernel_classes.cpp 4d/core/kernel/kernel_counts.cpp
         bench/web_kernel.cpp)
flags=(-std=c++20 -O3 -ffp-contract=off -Wall -Wextra -I4d)
pids=()
for src in "${sources[@]}"; do
    o=$(basename "${src%.cpp}").o
    em++ "${flags[@]}" -msimd128 -isystem "$out/include" -c "$src" -o "$out/$o" & pids+=($!)
    g++ "${flags[@]}" -c "$src" -o "$out/native/$o" & pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
em++ -O3 -msimd128 "$out"/*.o -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -o "$out/web_kernel.js"
g++ "$out"/native/*.o -o "$out/native/web_kernel"
# Node 20's fetch does not take the file names that emscripten 3.1.6's loader gives it.
for t in "20 12" "200 150"; do
    echo "WebAssembly in Node: $(node --no-experimental-fetch --no-liftoff "$out/web_kernel.js" $t "$runs")"
    echo "native:              $("$out/native/web_kernel" $t "$runs")"
done
