// Where the body's files put voxel (i, j, k): at its parameters (corner + index x step along
// each axis, file_steps), as long as the files' numbers can tell the voxels apart there:
// every step spans at least 256 units of single precision at the largest coordinate of its
// axis (the meshes' coordinates are floats), and the steps' product stays above the least
// determinant OpenVDB inverts. Below that, in a deep zoom, the meshes and the .vdb are in
// the cube's own frame: point q of the file is the parameter point corner + side x q, so
// voxel (i, j, k) lies at index x step / side, the cube from 0 to 1 (or -1, where an axis
// runs backwards; further along a stretched axis). The files in that frame say so with the
// corner and the side in their metadata (4d-Ecke, 4d-Seite). The .vti and .nrrd, whose
// numbers are doubles written in full, stay at the parameters.
#pragma once

#include <array>
#include <string>

#include "core/geometry/geometry.hpp"

namespace fourd {

struct body_frame {
    std::array<double, 3> origin{}, step{};  // voxel (i, j, k) at origin + (i, j, k) x step
    bool cube = false;                       // in the cube's frame, not at the parameters
    std::array<double, 3> corner{};          // in the cube's frame: the parameters of point 0
    double side = 1;                         // and how far point 1 lies from it
};

body_frame frame_of(const sampling& sm);

// The metadata's values in text: the corner "x y z" and the side, each number exact
// (shortest form that reads back the same).
std::string corner_text(const body_frame& f);
std::string side_text(const body_frame& f);

}  // namespace fourd
