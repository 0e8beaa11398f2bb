// The vector kernel alone, once per instruction set, on the middle slice of the typical
// cube, in fixed point and in double precision: kernel passes (the sum of the reference
// kernel's counts) per second on one thread, for the classes shading needs (outskin = 3/4
// inskin), with the first steps from a grid as the walk has them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "set/kernel.hpp"
#include "set/kernel_simd.hpp"

namespace {

using namespace fourd;

constexpr int gr = 350;

template <class T>
T at(int k) {
    if constexpr (std::is_same_v<T, fix13>) {
        return -12288 + k * 70;  // -1.5 and 3 / 350 in fixed point
    } else {
        return -1.5 + k * (3.0 / gr);
    }
}

template <class T>
std::vector<T> square_of(const std::vector<T>& v) {
    std::vector<T> r;
    for (const T x : v) r.push_back(std::is_same_v<T, fix13> ? static_cast<T>(prod(x, x)) : x * x);
    return r;
}

template <class T>
void kernel_slice(benchmark::State& state, std::int64_t target, std::int16_t inskin) {
    use_kernel_target(target);
    std::vector<T> ar(gr + 1 + 16), ai(gr);
    for (int j = 0; j < static_cast<int>(ar.size()); ++j) ar[j] = at<T>(j);
    for (int y = 0; y < gr; ++y) ai[y] = at<T>(y);
    const std::vector<T> ar2 = square_of(ar);
    const T br = at<T>(gr / 2);
    block_coordinate<T> x, y;
    x.cols = ar.data();
    x.cols_sq = ar2.data();
    y.rows = ai.data();
    a_grid<T> grid;
    prepare_a_frame(gr + 1, gr, grid);
    prepare_a_rows(x, y, start_point::minus, grid, 0, gr);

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
            kernel_block<T> b;
            b.ar = x;
            b.ai.rows = ai.data() + r0;
            b.br.value = br;
            b.rows = rows;
            b.cols = gr + 1;
            b.grid = &grid;
            b.row0 = r0;
            kernel_classes(b, inskin, outskin, s, {solid.data(), equal.data(), stride});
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
