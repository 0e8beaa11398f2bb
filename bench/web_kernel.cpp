// The vector kernel alone as the web page has it (WebAssembly, Highway's WASM target), for
// Node: the classes of every 7th slice of the typical cube at resolution 350 (rows of 5, the
// first steps from a grid, as the walk makes its blocks), once per run; prints the least time
// of RUNS and a checksum of the classes, which is the same natively and in every instruction
// set (bench/web_kernel.sh builds and runs it).
//
//   web_kernel INSKIN OUTSKIN RUNS
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "set/kernel.hpp"
#include "set/kernel_simd.hpp"

namespace {

using namespace fourd;

constexpr int gr = 350;
fix13 at(int k) { return -12288 + k * 70; }  // -1.5 and 3 / 350 in fixed point

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_kernel INSKIN OUTSKIN RUNS\n");
        return 2;
    }
    const auto inskin = static_cast<std::int16_t>(std::atoi(argv[1]));
    const auto outskin = static_cast<std::int16_t>(std::atoi(argv[2]));
    const int runs = std::max(1, std::atoi(argv[3]));
    std::vector<fix13> ar(gr + 1 + 16), ai(gr), ar2;
    for (int j = 0; j < static_cast<int>(ar.size()); ++j) ar[j] = at(j);
    for (int y = 0; y < gr; ++y) ai[y] = at(y);
    for (const fix13 x : ar) ar2.push_back(static_cast<fix13>(prod(x, x)));
    block_coordinate<fix13> x, y;
    x.cols = ar.data();
    x.cols_sq = ar2.data();
    y.rows = ai.data();
    a_grid<fix13> grid;
    prepare_a_frame(gr + 1, gr, grid);
    prepare_a_rows(x, y, start_point::minus, grid, 0, gr);

    kernel_scratch s;
    const std::size_t rows = 5, stride = (gr + 1 + 63) / 64;
    std::vector<std::uint64_t> solid(rows * stride), equal(rows * stride);
    double best = 1e30;
    std::uint64_t sum = 1469598103934665603u;  // FNV-1a over the classes of the first run
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int z = 0; z < gr; z += 7) {
            for (std::size_t r0 = 0; r0 + rows <= ai.size(); r0 += rows) {
                kernel_block<fix13> b;
                b.ar = x;
                b.ai.rows = ai.data() + r0;
                b.br.value = at(z);
                b.rows = rows;
                b.cols = gr + 1;
                b.grid = &grid;
                b.row0 = r0;
                kernel_classes(b, inskin, outskin, s, {solid.data(), equal.data(), stride});
                if (run > 0) continue;
                for (std::size_t r = 0; r < rows; ++r)
                    for (int j = 0; j <= gr; ++j) {
                        const auto w = r * stride + static_cast<std::size_t>(j / 64);
                        const unsigned c = (solid[w] >> (j % 64) & 1) | (equal[w] >> (j % 64) & 1) << 1;
                        sum = (sum ^ c) * 1099511628211u;
                    }
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
    }
    std::printf("%d/%d: %.1f ms (least of %d), classes %016llx\n", inskin, outskin, best, runs,
                static_cast<unsigned long long>(sum));
}
