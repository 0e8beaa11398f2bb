// The fast walk: the same screen as `traverse`, pixel for pixel, computed with the
// vector kernel on a team of threads.
#pragma once

#include <cstdint>

#include "entry/geometry.hpp"
#include "picture/screen.hpp"
#include "picture/traversal.hpp"
#include "picture/workers.hpp"

namespace fourd {

// Walks the cube like `traverse` and plots the same pixels. done(z) is called on the
// calling thread for z = 0, 1, ... in order, once slices 0 ... z are on the screen;
// false stops the walk and render returns false.
bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            workers& team, const slice_done& done = {});

// The same on a team of its own of `threads` threads (0: one per hardware thread).
bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            unsigned threads, const slice_done& done = {});

}  // namespace fourd
