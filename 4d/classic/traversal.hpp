// The walk through the cube: slice by slice, row by row, each run from x = gr down to 0,
// plotting where shading asks, in painter's order. Voxel (x, y, z) is the point whose x
// axis has its value at gr - x, the y axis at y, the z axis at z (core/geometry/geometry.hpp).
#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry/geometry.hpp"
#include "classic/projection.hpp"
#include "classic/screen.hpp"

namespace fourd {

// Told after every slice with the index of the slice just finished; false stops the walk.
using slice_done = std::function<bool(int z)>;

// The reference walk, one voxel after the other, on a screen of the sampling's canvas.
// Returns false when stopped early.
bool traverse(const sampling& sm, screen& s, const slice_done& done = {});
// The same for a fixed-point cube with the other settings as by default, from an origin
// of one's own, on the screen's canvas.
bool traverse(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
              const slice_done& done = {});

}  // namespace fourd
