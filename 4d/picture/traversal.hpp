// The walk through the cube: slice by slice, row by row, each run from x = gr down to 0,
// plotting where shading asks, in painter's order.
#pragma once

#include <cstdint>
#include <functional>

#include "entry/geometry.hpp"
#include "picture/screen.hpp"

namespace fourd {

struct point16 {
    std::int16_t x, y;
};

constexpr std::int16_t cut16(int v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(v)));
}

// The 2:1 isometric projection of voxel (x, y, z), in 16-bit signed screen arithmetic.
constexpr point16 project(int x, int y, int z, origin o) {
    const int d = cut16(x - y);
    const int half = d >= 0 ? d / 2 : -((1 - d) / 2);  // d >> 1, rounding down
    return {cut16(x + y + o.orgx), cut16(480 - cut16(half + z + o.orgy))};
}

// Told after every slice with the index of the slice just finished; false stops the walk.
using slice_done = std::function<bool(int z)>;

// The reference walk, one voxel after the other. Returns false when stopped early.
bool traverse(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
              const slice_done& done = {});

}  // namespace fourd
