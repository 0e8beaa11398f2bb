// The slices of the typical cube at resolution 350 (corners -1.5, side 3) as the fast walk
// hands them to the vector kernel: a per column with its squares, a per row, the first steps
// from a grid, blocks of a few rows. For the kernel's benchmarks (kernel_bench natively,
// web_kernel in Node), which must time the same blocks.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/kernel/kernel.hpp"
#include "core/kernel/kernel_simd.hpp"

namespace fourd::bench {

inline constexpr int gr = 350;

// The k-th value along an axis of the cube.
template <class T>
T at(int k) {
    if constexpr (std::is_same_v<T, fix13>) {
        return -12288 + k * 70;  // -1.5 and 3 / 350 in fixed point
    } else {
        return -1.5 + k * (3.0 / gr);
    }
}

template <class T>
struct typical_slice {
    std::vector<T> ar, ai, ar2;
    block_coordinate<T> x, y;
    a_grid<T> grid;

    // The columns carry 16 values past the last: the kernel loads whole vectors.
    typical_slice() : ar(gr + 1 + 16), ai(gr) {
        for (int j = 0; j < static_cast<int>(ar.size()); ++j) ar[j] = at<T>(j);
        for (int r = 0; r < gr; ++r) ai[r] = at<T>(r);
        for (const T v : ar) ar2.push_back(std::is_same_v<T, fix13> ? static_cast<T>(prod(v, v)) : v * v);
        x.cols = ar.data();
        x.cols_sq = ar2.data();
        y.rows = ai.data();
        prepare_a_frame(gr + 1, gr, grid);
        prepare_a_rows(x, y, start_point::minus, grid, 0, gr);
    }
    typical_slice(const typical_slice&) = delete;  // x and y point into the vectors
    typical_slice& operator=(const typical_slice&) = delete;

    // The block of `rows` rows from row r0 at b = br.
    kernel_block<T> block(std::size_t r0, std::size_t rows, T br) const {
        kernel_block<T> b;
        b.ar = x;
        b.ai.rows = ai.data() + r0;
        b.br.value = br;
        b.rows = rows;
        b.cols = gr + 1;
        b.grid = &grid;
        b.row0 = r0;
        return b;
    }
};

}  // namespace fourd::bench
