// Which voxel a pixel of a finished picture shows, and where that voxel is in the parameter
// space: for a window that zooms about the point under the pointer. The walks note per
// pixel the slice that plotted it (screen::depth); the pixel's line of sight (projection.hpp)
// gives the rest.
#pragma once

#include <array>
#include <optional>

#include "core/geometry/geometry.hpp"
#include "classic/screen.hpp"

namespace fourd {

struct picked {
    int x = 0, y = 0, z = 0;           // the voxel (x counts down along a run)
    std::array<double, 4> point{};  // its (ar, ai, br, bi)
};

// The solid voxel whose pixel (px, py) shows: a pixel is plotted at the voxel after a solid
// one in its run, so this is the voxel before the one the pixel belongs to. Nothing when the
// pixel is off the screen, was not plotted, or the screen has no depth plane.
std::optional<picked> voxel_at(const sampling& sm, const screen& s, int px, int py);

// The point of voxel (x, y, z) of a sampling.
std::array<double, 4> point_of_voxel(const sampling& sm, int x, int y, int z);

}  // namespace fourd
