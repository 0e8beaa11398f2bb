// The shading of one run, 64 voxels at a time: `shading` (shading.hpp) voxel by voxel gives
// the same pixels. The kernel hands the run over as two bit masks, solid (count >= outskin)
// and equal (count = inskin), bit i for voxel j0 + i of the run (a window of it: the walk
// computes only the voxels whose pixels can show).
//
// Voxel j of a run gets a pixel exactly when voxel j - 1 is solid; its colour is
// 4 s(j) + 2 + s(j - 2) plus -1, or +1 when voxel j - 1 was plotted itself (s(j - 2)) and
// its count differs from inskin. So pixel j depends on voxels j, j - 1 and j - 2 only
// (wanted_voxels), and a window that starts inside the run gives the right colours from
// its third voxel on; the walk opens no pixel before that.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "classic/projection.hpp"

namespace fourd {

// Bit v of wanted: voxel v matters for one of the open pixels v, v + 1, v + 2 (its own,
// the one after it, which it makes, and the next, which it tints).
inline void wanted_voxels(const std::uint64_t* open, int words, std::uint64_t* wanted) {
    for (int i = 0; i < words; ++i) {
        const std::uint64_t next = i + 1 < words ? open[i + 1] : 0;
        wanted[i] = open[i] | (open[i] >> 1 | next << 63) | (open[i] >> 2 | next << 62);
    }
}

// Shades the window of `words` words and calls plot(x, y, colour, v) (or plot(x, y, colour))
// for each pixel it gives where `open` has a bit, v its voxel in the window; the bits of the
// pixels plotted go to painted (if not null).
template <class Plot>
void shade_run(const std::uint64_t* solid_run, const std::uint64_t* equal_run,
               const std::uint64_t* open, int words, run_place at, Plot&& plot,
               std::uint64_t* painted = nullptr) {
    std::uint64_t solid_before = 0, equal_before = 0;  // the previous 64 voxels
    for (int i = 0; i < words; ++i) {
        const std::uint64_t solid = solid_run[i], equal = equal_run[i];
        // Bit k: voxel k - 1 solid, voxel k - 2 solid, voxel k - 1 equal.
        const std::uint64_t solid1 = solid << 1 | solid_before >> 63;
        const std::uint64_t solid2 = solid << 2 | solid_before >> 62;
        const std::uint64_t equal1 = equal << 1 | equal_before >> 63;
        std::uint64_t plotted = solid1 & open[i];
        if (painted) painted[i] = plotted;
        while (plotted) {
            const int k = std::countr_zero(plotted);
            plotted &= plotted - 1;
            const int c = 4 * static_cast<int>((solid >> k) & 1) + 1 +
                          static_cast<int>((solid2 >> k) & 1) *
                              (3 - 2 * static_cast<int>((equal1 >> k) & 1));
            const int v = 64 * i + k;
            if constexpr (std::is_invocable_v<Plot, int, int, int, int>) {
                plot(at.x0 - v, at.y0 - half_down(at.d0 - v), c, v);
            } else {
                plot(at.x0 - v, at.y0 - half_down(at.d0 - v), c);
            }
        }
        solid_before = solid;
        equal_before = equal;
    }
}

}  // namespace fourd
