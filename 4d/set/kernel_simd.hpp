// The kernel for many parameter points at once, on the widest vectors the processor
// offers (chosen at run time). Its counts are exactly those of the reference `kernel`.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "set/fix13.hpp"

namespace fourd {

// What the orbits of a grid of points ar x ai owe to a alone, the same for every b:
// the first step from z0 = -a before b is added (b is added after the step's
// rescale). Row r, column j is at r * run + j.
struct a_grid {
    std::size_t run = 0, rows = 0;
    std::vector<fix13> ar, ar2;  // per column, padded to whole vectors
    std::vector<fix13> ai, ai2;  // per row
    std::unique_ptr<fix13[]> zr1, zi1;  // per point
    std::size_t room = 0;               // points zr1 and zi1 hold
};

// Fills the grid for every ar of a run against every ai of the rows.
void prepare_a(std::span<const fix13> ar, std::span<const fix13> ai, a_grid& a);

// The same in parts: prepare_a_frame sizes the grid and fills what is per column and
// per row; prepare_a_rows then makes the first steps of rows r0 ... r1 - 1, and threads
// may do so for different rows at once.
void prepare_a_frame(std::span<const fix13> ar, std::span<const fix13> ai, a_grid& a);
void prepare_a_rows(a_grid& a, std::size_t r0, std::size_t r1);

// Working memory of the vector kernel, kept between calls so that a walk allocates
// only once per thread.
struct kernel_scratch {
    std::vector<fix13> zr, zi, help, ahelp3;  // the orbits still running
    std::vector<std::int32_t> id;             // where each of them goes in the classes
};

// Sizes the scratch for blocks of up to `points` points, so that no call allocates.
void reserve_scratch(kernel_scratch& s, std::size_t points);

// What shading needs of a count: whether it reaches outskin (the voxel is solid) and
// whether it equals inskin.
inline constexpr std::uint8_t solid_bit = 1, equal_bit = 2;

constexpr std::uint8_t class_of(int count, std::int16_t inskin, std::int16_t outskin) {
    return static_cast<std::uint8_t>((count >= outskin ? solid_bit : 0) |
                                     (count == inskin ? equal_bit : 0));
}

// Which points of a block are wanted: point j of row r when bit j % 64 of
// bits[r * stride + j / 64] is set. No bits: every point.
struct point_mask {
    const std::uint64_t* bits = nullptr;
    std::size_t stride = 0;
};

// The classes of a block as bits: point j of row r is bit j % 64 of word
// r * stride + j / 64, of solid (count >= outskin) and of equal (count = inskin). Both
// must hold rows * stride words, stride at least (run + 63) / 64.
struct class_bits {
    std::uint64_t* solid = nullptr;
    std::uint64_t* equal = nullptr;
    std::size_t stride = 0;
};

// A block of the grid: rows row0 ... row0 + rows - 1, columns col0 ... col0 + cols - 1.
struct grid_block {
    std::size_t row0 = 0, rows = 0, col0 = 0, cols = 0;
};

// The classes (class_of) of the counts `kernel` gives for the points of block b, for b =
// br, bi: point j of row r of the block is ar[col0 + j], ai[row0 + r]. Cheaper than the
// counts, as orbits that leave early need no count. Bits past a row's end, and where
// `wanted` has no bit, are arbitrary; such points cost little or nothing.
void kernel_classes(const a_grid& a, grid_block b, fix13 br, fix13 bi, std::int16_t inskin,
                    std::int16_t outskin, kernel_scratch& s, class_bits classes,
                    point_mask wanted = {});

// The instruction sets the vector kernel is built for and this processor supports,
// best first, and the name of one of them.
std::vector<std::int64_t> kernel_targets();
std::string kernel_target_name(std::int64_t target);
// Restricts the kernel to one of kernel_targets(); 0 lifts the restriction.
void use_kernel_target(std::int64_t target);

}  // namespace fourd
