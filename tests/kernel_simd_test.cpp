#include "set/kernel_simd.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "set/kernel.hpp"

namespace fourd {
namespace {

constexpr fix13 one = scale;

// Every test runs once per instruction set the kernel is built for and the machine has.
class KernelSimd : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override { use_kernel_target(GetParam()); }
    void TearDown() override { use_kernel_target(0); }

    kernel_scratch scratch;

    // Compares the classes of every point of the grid with those of the reference kernel's
    // counts: the whole grid, and a block of it that starts at neither edge.
    void expect_reference(const std::vector<fix13>& ar, const std::vector<fix13>& ai, fix13 br,
                          fix13 bi, std::int16_t inskin) {
        std::vector<std::int16_t> counts(ar.size() * ai.size());
        for (std::size_t r = 0; r < ai.size(); ++r)
            for (std::size_t j = 0; j < ar.size(); ++j)
                counts[r * ar.size() + j] = kernel(ar[j], ai[r], br, bi, inskin);
        a_grid a;
        prepare_a(ar, ai, a);
        const std::size_t inner_col = std::min<std::size_t>(3, ar.size() - 1);
        const std::size_t inner_row = std::min<std::size_t>(1, ai.size() - 1);
        const grid_block blocks[] = {
            {0, ai.size(), 0, ar.size()},
            {inner_row, ai.size() - inner_row, inner_col, ar.size() - inner_col - (ar.size() > 5)},
        };
        for (const grid_block& b : blocks) expect_block(a, b, counts, ar.size(), br, bi, inskin);
    }

    // The classes of block b, for every outskin that splits the counts differently, of every
    // point and of every third point only.
    void expect_block(const a_grid& a, grid_block b, const std::vector<std::int16_t>& counts,
                      std::size_t run, fix13 br, fix13 bi, std::int16_t inskin) {
        const std::size_t stride = (b.cols + 63) / 64;
        std::vector<std::uint64_t> solid(b.rows * stride), equal(solid.size());
        std::vector<std::uint64_t> thirds(solid.size());
        for (std::size_t r = 0; r < b.rows; ++r)
            for (std::size_t j = 0; j < b.cols; ++j)
                if ((r + j) % 3 == 0) thirds[r * stride + j / 64] |= std::uint64_t{1} << (j % 64);
        const auto bit = [&](const std::vector<std::uint64_t>& v, std::size_t r, std::size_t j) {
            return (v[r * stride + j / 64] >> (j % 64)) & 1;
        };
        for (std::int16_t outskin : {std::int16_t(-1), std::int16_t(1), std::int16_t(2),
                                     std::int16_t(3), std::int16_t(inskin / 2),
                                     std::int16_t(inskin - 1), inskin, std::int16_t(inskin + 1)})
            for (const bool all : {true, false}) {
                kernel_classes(a, b, br, bi, inskin, outskin, scratch,
                               {solid.data(), equal.data(), stride},
                               all ? point_mask{} : point_mask{thirds.data(), stride});
                for (std::size_t r = 0; r < b.rows; ++r)
                    for (std::size_t j = 0; j < b.cols; ++j) {
                        if (!all && !bit(thirds, r, j)) continue;
                        const std::int16_t count = counts[(b.row0 + r) * run + b.col0 + j];
                        const std::uint8_t c = class_of(count, inskin, outskin);
                        ASSERT_EQ(bit(solid, r, j), (c & solid_bit) != 0)
                            << "point " << b.row0 + r << ", " << b.col0 + j << " count " << count
                            << " inskin " << inskin << " outskin " << outskin
                            << (all ? "" : ", every third") << ", block from " << b.col0;
                        ASSERT_EQ(bit(equal, r, j), (c & equal_bit) != 0)
                            << "point " << b.row0 + r << ", " << b.col0 + j << " count " << count
                            << " inskin " << inskin << " outskin " << outskin
                            << (all ? "" : ", every third") << ", block from " << b.col0;
                    }
            }
    }
};

// Values where the arithmetic turns: signs, rounding of the shift, the escape bound,
// squares that wrap, the ends of the range.
const std::vector<fix13> edges = {
    0, 1, -1, 8191, -8192, one / 2, one, -one, 2 * one, -2 * one, 3 * one, 46340, -46341,
    6 * one, 8 * one, -8 * one, std::numeric_limits<fix13>::max(),
    std::numeric_limits<fix13>::min()};

const std::int16_t limits[] = {-3, 0, 1, 2, 3, 12, 20, 200};

TEST_P(KernelSimd, EdgeValuesEverywhere) {
    for (std::int16_t inskin : {std::int16_t{2}, std::int16_t{20}})
        for (fix13 br : edges)
            for (fix13 bi : edges) expect_reference(edges, edges, br, bi, inskin);
}

// Random points at three scales: inside the picture's usual cube, around the escape
// radius, and anywhere in the 32-bit range (wrapping orbits). Run lengths that are no
// multiple of the vector width leave partly filled vectors at every row end.
TEST_P(KernelSimd, RandomPoints) {
    std::mt19937 gen(4);
    const std::uniform_int_distribution<fix13> ranges[] = {
        std::uniform_int_distribution<fix13>(-3 * one, 3 * one),
        std::uniform_int_distribution<fix13>(-12 * one, 12 * one),
        std::uniform_int_distribution<fix13>(std::numeric_limits<fix13>::min(),
                                             std::numeric_limits<fix13>::max())};
    for (auto range : ranges)
        for (std::int16_t inskin : limits)
            for (std::size_t m : {1u, 7u, 37u, 130u}) {
                std::vector<fix13> ar(m), ai(3);
                for (auto& v : ar) v = range(gen);
                for (auto& v : ai) v = range(gen);
                expect_reference(ar, ai, range(gen), range(gen), inskin);
            }
}

// Rows of the typical picture with the long threshold: orbits of 1 to 200 passes side by
// side, so survivors are packed across many vectors and many passes.
TEST_P(KernelSimd, RowsOfTheTypicalCube) {
    std::vector<fix13> ar(351), ai;
    for (int j = 0; j < 351; ++j) ar[j] = -12288 + j * 70;
    for (int y = 100; y < 250; y += 15) ai.push_back(-12288 + y * 70);
    for (fix13 br : {-12288 + 100 * 70, -12288 + 175 * 70})
        expect_reference(ar, ai, br, 0, 200);
}

// The scratch is reused between calls of different sizes, as the walk does.
TEST_P(KernelSimd, ScratchReusedForSmallerAndLargerBlocks) {
    const std::vector<fix13> wide(301, one / 4), narrow = {one, 0, -one};
    expect_reference(wide, {0, one / 3, -one / 2}, 0, 0, 20);
    expect_reference(narrow, {0}, one / 8, 0, 20);
    expect_reference(wide, {one / 5, 0}, -one / 8, one / 8, 20);
}

INSTANTIATE_TEST_SUITE_P(Targets, KernelSimd, ::testing::ValuesIn(kernel_targets()),
                         [](const auto& info) { return kernel_target_name(info.param); });

}  // namespace
}  // namespace fourd
