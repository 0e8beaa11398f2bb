// The vector kernel alone, once per instruction set, on the middle slice of the typical
// cube: kernel passes (the sum of the reference kernel's counts) per second on one thread,
// for the classes shading needs (outskin = 3 / 4 inskin).
#include <benchmark/benchmark.h>

#include <vector>

#include "set/kernel.hpp"
#include "set/kernel_simd.hpp"

namespace {

using namespace fourd;

constexpr int gr = 350;
constexpr fix13 corner = -12288, step = 70;  // -1.5 and 3 / 350 in fixed point

// The passes of the slice, as the reference kernel counts them.
double passes_of_slice(fix13 br, std::int16_t inskin) {
    double passes = 0;
    for (int y = 0; y < gr; ++y)
        for (int j = 0; j <= gr; ++j) passes += kernel(corner + j * step, corner + y * step, br, 0, inskin);
    return passes;
}

void kernel_slice(benchmark::State& state, std::int64_t target, std::int16_t inskin) {
    use_kernel_target(target);
    std::vector<fix13> ar(gr + 1), ai(gr);
    for (int j = 0; j <= gr; ++j) ar[j] = corner + j * step;
    for (int y = 0; y < gr; ++y) ai[y] = corner + y * step;
    a_grid a;
    prepare_a(ar, ai, a);
    kernel_scratch s;
    const std::size_t rows = 5;  // a piece of the walk
    const std::size_t stride = (ar.size() + 63) / 64;
    std::vector<std::uint64_t> solid(rows * stride), equal(rows * stride);
    const fix13 br = corner + gr / 2 * step;
    const auto outskin = static_cast<std::int16_t>(inskin * 3 / 4);
    double passes = 0;
    const double per_slice = passes_of_slice(br, inskin);
    for (auto _ : state) {
        for (std::size_t y = 0; y + rows <= ai.size(); y += rows) {
            kernel_classes(a, {y, rows, 0, ar.size()}, br, 0, inskin, outskin, s,
                           {solid.data(), equal.data(), stride});
            benchmark::DoNotOptimize(solid.data());
            benchmark::DoNotOptimize(equal.data());
        }
        passes += per_slice;
    }
    state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
    use_kernel_target(0);
}

// The reference kernel on the same points, for comparison.
void reference_slice(benchmark::State& state, std::int16_t inskin) {
    const fix13 br = corner + gr / 2 * step;
    double passes = 0;
    for (auto _ : state)
        for (int y = 0; y < gr; ++y)
            for (int j = 0; j <= gr; ++j) {
                const int c = kernel(corner + j * step, corner + y * step, br, 0, inskin);
                benchmark::DoNotOptimize(c);
                passes += c;
            }
    state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
}

int register_all() {
    for (std::int16_t inskin : {std::int16_t{20}, std::int16_t{200}}) {
        const std::string in = std::to_string(inskin);
        benchmark::RegisterBenchmark(("reference/inskin " + in).c_str(), reference_slice, inskin)
            ->Unit(benchmark::kMillisecond);
        for (std::int64_t t : kernel_targets())
            benchmark::RegisterBenchmark(
                (kernel_target_name(t) + "/inskin " + in).c_str(), kernel_slice, t, inskin)
                ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
