// The kernel for many parameter points at once, on the widest vectors the processor offers
// (chosen at run time), in fixed point or in double precision. What it gives are the
// classes shading needs of the counts of the reference kernels (kernel.hpp), exactly, or
// the counts themselves (for the body, which keeps every voxel's count).
//
// The points come in blocks: rows of columns, each of the four coordinates either one value
// per column, one per row, or one for the whole block (block_coordinate). The walk makes the
// blocks from its axes: the x axis along the columns, the y axis along the rows, the z axis
// and the held coordinate constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/numbers/fix13.hpp"
#include "core/kernel/kernel.hpp"
#include "core/kernel/room.hpp"

namespace fourd {

// One coordinate of the points of a block: point (r, j) has cols[j] if cols is given,
// else rows[r] if rows is given, else value. cols_sq, if given, holds the squares of cols
// (as the kernel makes them: rescaled products, or double products). Vectors are loaded
// whole: cols and cols_sq must be readable for 16 values past a block's last column.
template <class T>
struct block_coordinate {
    const T* cols = nullptr;
    const T* cols_sq = nullptr;
    const T* rows = nullptr;
    T value{};
    bool constant() const { return !cols && !rows; }
};

// What the orbits of a grid of points owe to a alone: the first step from z0, before b is
// added (b is added after that step's last rounding), the same for every b. Point (r, c) is
// at r * run + c.
template <class T>
struct a_grid {
    std::size_t run = 0, rows = 0;
    std::unique_ptr<T[]> zr1, zi1;
    std::size_t room = 0;  // points zr1 and zi1 hold
};

// A block of points: ar, ai, br, bi, and its size. With a grid, point (r, j) is point
// (row0 + r, col0 + j) of the grid, which must have been made for the same a and start.
template <class T>
struct kernel_block {
    block_coordinate<T> ar, ai, br, bi;
    std::size_t rows = 0, cols = 0;
    start_point start = start_point::minus;
    const a_grid<T>* grid = nullptr;
    std::size_t row0 = 0, col0 = 0;
};

// Sizes the grid for rows x run points (its memory is kept when it is large enough).
template <class T>
void prepare_a_frame(std::size_t run, std::size_t rows, a_grid<T>& a);
// Makes the first steps of rows r0 ... r1 - 1 (threads may do different rows at once), for
// a = (ar, ai) given as block coordinates over the whole grid.
void prepare_a_rows(const block_coordinate<fix13>& ar, const block_coordinate<fix13>& ai,
                    start_point start, a_grid<fix13>& a, std::size_t r0, std::size_t r1);
void prepare_a_rows(const block_coordinate<double>& ar, const block_coordinate<double>& ai,
                    start_point start, a_grid<double>& a, std::size_t r0, std::size_t r1);

// Working memory of the vector kernel, kept between calls so that a walk allocates only
// once per thread: the orbits still running, and where each of them goes in the classes.
// The walk gives each thread's a room of its own (core/kernel/room.hpp); elsewhere it is the heap's.
template <class T>
struct orbit_arrays {
    using id_type = std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>;
    room_vector<T> zr, zi, help, ahelp, br, bi;
    room_vector<id_type> id;
};
struct kernel_scratch {
    orbit_arrays<fix13> fix;
    orbit_arrays<double> f64;
};

// Sizes the scratch for blocks of up to `points` points, so that no call allocates.
template <class T>
void reserve_scratch(orbit_arrays<T>& s, std::size_t points);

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
// must hold rows * stride words, stride at least (cols + 63) / 64.
struct class_bits {
    std::uint64_t* solid = nullptr;
    std::uint64_t* equal = nullptr;
    std::size_t stride = 0;
};

// The classes of the counts of the block's points (kernel or kernel_double, from the
// block's start). Cheaper than the counts, as orbits that leave early need no count. Bits
// past a row's end, and where `wanted` has no bit, are arbitrary; such points cost little
// or nothing.
void kernel_classes(const kernel_block<fix13>& b, std::int16_t inskin, std::int16_t outskin,
                    kernel_scratch& s, class_bits classes, point_mask wanted = {});
void kernel_classes(const kernel_block<double>& b, std::int16_t inskin, std::int16_t outskin,
                    kernel_scratch& s, class_bits classes, point_mask wanted = {});

// The counts of the block's points (kernel or kernel_double, from the block's start):
// point (r, j) at counts[r * stride + j], stride at least cols; nothing else is written.
void kernel_counts(const kernel_block<fix13>& b, std::int16_t inskin, kernel_scratch& s,
                   std::int16_t* counts, std::size_t stride);
void kernel_counts(const kernel_block<double>& b, std::int16_t inskin, kernel_scratch& s,
                   std::int16_t* counts, std::size_t stride);

// The instruction sets the vector kernel is built for and this processor supports,
// best first, and the name of one of them.
std::vector<std::int64_t> kernel_targets();
std::string kernel_target_name(std::int64_t target);
// Restricts the kernel to one of kernel_targets(); 0 lifts the restriction.
void use_kernel_target(std::int64_t target);

}  // namespace fourd
