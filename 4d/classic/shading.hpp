// Surface shading along one run of voxels: whether the current position gets a pixel,
// and which of the six colours, from the solidity of this voxel and the two before it.
#pragma once

#include <cstdint>

namespace fourd {

inline constexpr int no_pixel = 0;  // colours are 1 ... 8, so 0 means "nothing to plot"

struct shading {
    std::int16_t inskin = 0, outskin = 0;
    int shade = 0;  // bit 2: this voxel solid, bit 1: the previous one, bit 0: the one before
    int col = 1;    // tint carried from the previous voxel

    void start_run() { shade = 0; }

    // One voxel with its count; returns the colour to plot at its position, or no_pixel.
    int step(std::int16_t iterations) {
        if (iterations >= outskin) shade |= 4;
        int c = no_pixel;
        if (shade & 2) {
            c = shade + col;
            col = iterations == inskin ? -1 : 1;
        } else {
            col = -1;
        }
        shade >>= 1;
        return c;
    }
};

}  // namespace fourd
