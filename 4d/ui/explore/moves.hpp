// What the keys of the window do to a view: each move is a plain function from one view to
// the next, with no window and no I/O, so that every step can be checked exactly. The
// window (ui/window/explorer_window.cpp) maps keys and the mouse to these moves and draws
// the views they give.
//
// Every move works in double precision on the view's reals. A fixed-point view keeps its
// reals in single precision (as the dialog reads them), so the result is rounded to that,
// unless the fixed-point step of the new view would be 0 while the old one was not (a
// zoom far in): then the view moves on in double precision, and the outcome says so.
// A view that cannot be computed (make_sampling refuses it) is refused; the old one stays.
// A move that leaves the view as it is (a threshold at its end, a side of 0) is refused
// too, and the outcome says so.
#pragma once

#include <array>
#include <string>

#include "core/view/view.hpp"

namespace fourd {

enum class move {
    held_up, held_down,          // the held coordinate (w-Ecke) by 1/64 of the side
    x_up, x_down, y_up, y_down,  // the cube along its axes by 1/8 of the side, the way
    z_up, z_down,                // each axis runs (its orientation's sign)
    zoom_in, zoom_out,           // halve, double the side about the cube's centre
    flip_x, flip_y, flip_z,      // the axis seen from the other side
    next_set,                    // minus, plus, both
    next_axes,                   // the next held coordinate: bi, br, ai, ar
    other_precision,             // fix13 <-> double
    inner_down, inner_up, outer_down, outer_up,  // the thresholds by a tenth, at least 1
    coarser, finer,              // the resolution divided, multiplied by 1.25
};

// Shift makes the moves of the cube and the held coordinate finer, Ctrl the held
// coordinate's coarser.
enum class stride { fine, normal, coarse };

// The resolution stays within these: the fast walk draws every cube up to 16383 voxels a
// side (classic/projection.hpp), and a cube of one voxel shows nothing.
inline constexpr int resolution_min = 2, resolution_max = 16383;

struct outcome {
    bool accepted = false;  // false: refused, the view stays as it was
    view v;                 // the new view (the old one when refused)
    std::string note;       // a German sentence for the title and standard error, or empty
};

outcome apply(const view& v, move m, stride s = stride::normal);

// Why the cube's moves and zooms cannot change a view, for when it is first shown: a side
// of 0 (every step is a part of it); "" for any other view.
std::string standstill(const view& v);

// Halves (in) or doubles the side about a point (ar, ai, br, bi): the point keeps its place
// in the cube. The held coordinate stays.
outcome zoom_about(const view& v, bool in, const std::array<double, 4>& point);

// Moves the cube so that its centre is at the point; the held coordinate stays.
outcome centre_on(const view& v, const std::array<double, 4>& point);

// The same view on another canvas.
outcome on_canvas(const view& v, canvas c);

// The values of the x, y and z axes at the cube's centre (corner + orientation x side / 2).
std::array<double, 3> centre_of(const view& v);

}  // namespace fourd
