// The walk through the cube: slice by slice, row by row, each run from x = gr down to 0,
// plotting where shading asks, in painter's order.
#pragma once

#include <cstdint>
#include <functional>

#include "entry/geometry.hpp"
#include "picture/projection.hpp"
#include "picture/screen.hpp"

namespace fourd {

// Told after every slice with the index of the slice just finished; false stops the walk.
using slice_done = std::function<bool(int z)>;

// The reference walk, one voxel after the other. Returns false when stopped early.
bool traverse(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
              const slice_done& done = {});

}  // namespace fourd
