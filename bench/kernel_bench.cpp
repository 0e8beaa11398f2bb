// The vector kernel alone, once per instruction set, on the middle slice of the typical
// cube, in fixed point and in double precision: kernel passes (the sum of the reference
// kernel's counts) per second on one thread, for the classes shading needs (outskin = 3/4
// inskin), with the first steps from a grid as the walk has them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "typical_slice.hpp"

namespace {

using namespace fourd;
using bench::at;
using bench::gr;

template <class T>
void kernel_slice(benchmark::State& state, std::int64_t target, std::int16_t inskin) {
    use_kernel_target(target);
    const bench::typical_slice<T> slice;
    const std::vector<T>& ar = slice.ar;
    const std::vector<T>& ai = slice.ai;
    const T br = at<T>(gr / 2);

    double per_slice = 0;
    for (int r = 0; r < gr; ++r)
        for (int j = 0; j <= gr; ++j) per_slice += kernel(ar[j], ai[r], br, T{}, inskin);

    kernel_scratch s;
    const std::size_t rows = 5;  // a piece of the walk
    const std::size_t stride = (gr + 1 + 63) / 64;
    std::vector<std::uint64_t> solid(rows * stride), equal(rows * stride);
    const auto outskin = static_cast<std::int16_t>(inskin * 3 / 4);
    double passes = 0;
    for (auto _ : state) {
        for (std::size_t r0 = 0; r0 + rows <= ai.size(); r0 += rows) {
            kernel_classes(slice.block(r0, rows, br), inskin, outskin, s, {solid.data(), equal.data(), stride});
            benchmark::DoNotOptimize(solid.data());
            benchmark::DoNotOptimize(equal.data());
        }
        passes += per_slice;
    }
    state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
    use_kernel_target(0);
}

// The reference kernel on the same points, for comparison.
template <class T>
void reference_slice(benchmark::State& state, std::int16_t inskin) {
    const T br = at<T>(gr / 2);
    double passes = 0;
    for (auto _ : state)
        for (int y = 0; y < gr; ++y)
            for (int j = 0; j <= gr; ++j) {
                const int c = kernel(at<T>(j), at<T>(y), br, T{}, inskin);
                benchmark::DoNotOptimize(c);
                passes += c;
            }
    state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
}

template <class T>
void register_numbers(const std::string& numbers) {
    for (std::int16_t inskin : {std::int16_t{20}, std::int16_t{200}}) {
        const std::string in = "/inskin " + std::to_string(inskin);
        benchmark::RegisterBenchmark((numbers + "/reference" + in).c_str(), reference_slice<T>,
                                     inskin)
            ->Unit(benchmark::kMillisecond);
        for (std::int64_t t : kernel_targets())
            benchmark::RegisterBenchmark((numbers + "/" + kernel_target_name(t) + in).c_str(),
                                         kernel_slice<T>, t, inskin)
                ->Unit(benchmark::kMillisecond);
    }
}

const int registered = [] {
    register_numbers<fix13>("fix13");
    register_numbers<double>("double");
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
