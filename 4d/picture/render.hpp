// The fast walk: the same screen as `traverse`, pixel for pixel, computed with the
// vector kernel on a team of threads.
#pragma once

#include <cstdint>

#include "entry/geometry.hpp"
#include "picture/screen.hpp"
#include "picture/traversal.hpp"
#include "picture/workers.hpp"

namespace fourd {

// How much memory the walk may use beyond its pieces: the first step of each (x, y)
// position, 8 bytes each, is shared by all slices up to this many positions (16 MB);
// larger cubes make it piece by piece.
struct render_limits {
    std::int64_t shared_a_points = std::int64_t{1} << 21;
};

// Walks the cube like `traverse` and plots the same pixels. done(z) is called on the
// calling thread for z = 0, 1, ... in order, once slices 0 ... z are on the screen;
// false stops the walk and render returns false.
bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            workers& team, const slice_done& done = {}, render_limits limits = {});

// The same on a team of its own of `threads` threads (0: one per hardware thread).
bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            unsigned threads, const slice_done& done = {});

}  // namespace fourd
