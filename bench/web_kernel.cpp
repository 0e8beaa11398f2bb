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

#include "typical_slice.hpp"

int main(int argc, char** argv) {
    using namespace fourd;
    using bench::gr;
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_kernel INSKIN OUTSKIN RUNS\n");
        return 2;
    }
    const auto inskin = static_cast<std::int16_t>(std::atoi(argv[1]));
    const auto outskin = static_cast<std::int16_t>(std::atoi(argv[2]));
    const int runs = std::max(1, std::atoi(argv[3]));
    const bench::typical_slice<fix13> slice;

    kernel_scratch s;
    const std::size_t rows = 5, stride = (gr + 1 + 63) / 64;
    std::vector<std::uint64_t> solid(rows * stride), equal(rows * stride);
    double best = 1e30;
    std::uint64_t sum = 1469598103934665603u;  // FNV-1a over the classes of the first run
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int z = 0; z < gr; z += 7) {
            for (std::size_t r0 = 0; r0 + rows <= slice.ai.size(); r0 += rows) {
                kernel_classes(slice.block(r0, rows, bench::at<fix13>(z)), inskin, outskin, s, {solid.data(), equal.data(), stride});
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
