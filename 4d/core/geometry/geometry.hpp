// The sampled cube of a view: corner, steps, the held coordinate, and the screen origin, in
// the numbers of its computation; and what a walk needs of a view (sampling).
//
// Glossary: xecke, yecke, zecke are where the x, y and z axes start and wecke the value of
// the held coordinate (the corner entries, scaled); seite the cube's side; spaltex, spaltey,
// spaltez the step of the x axis per voxel, of the y axis per row, of the z axis per slice
// (seite / gr times the orientation); orgx, orgy the terms of the screen origin that centre
// the cube on the canvas. Voxel (x, y, z) samples the x axis at xecke + (gr - x) spaltex,
// the y axis at yecke + y spaltey and the z axis at zecke + z spaltez.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/entry/dialog.hpp"
#include "core/numbers/fix13.hpp"
#include "core/view/view.hpp"

namespace fourd {

// In fixed point: every step a whole number of 1/8192, reached by wrapping sums.
struct geometry {
    fix13 xecke = 0, yecke = 0, zecke = 0, wecke = 0, seite = 0;
    fix13 spaltex = 0, spaltey = 0, spaltez = 0;  // per voxel, per row, per slice
    std::int16_t gr = 0;
};

// In double precision: axis values corner + k step, k the whole-number index.
struct geometry_f64 {
    double xecke = 0, yecke = 0, zecke = 0, wecke = 0, seite = 0;
    double spaltex = 0, spaltey = 0, spaltez = 0;
    std::int16_t gr = 0;
};

struct origin {
    std::int16_t orgx = 0, orgy = 0;
};

// Why entered values cannot be computed with: the entry concerned and a German line.
struct refusal {
    int entry = -1;
    std::string message;
};

// Scales the corners and the side, and derives the three steps. Refuses a corner or
// side without fixed-point form and a resolution of 0 (which would divide by zero). The
// real entries are taken in single precision.
std::variant<geometry, refusal> make_geometry(const entries& e);
// Refuses a dialog whose read failed, naming the first entry that could not be read.
std::variant<geometry, refusal> make_geometry(const dialog_result& d);
// In double precision: refuses an infinite entry and a resolution of 0.
std::variant<geometry_f64, refusal> make_geometry_f64(const entries& e);
// The refusal of a dialog whose read failed, if one did.
std::variant<entries, refusal> entries_of(const dialog_result& d);
// What the entry before a failed read was read as, a sentence for the refusal's line: the
// mistake is often there ("-1,5" is read as -1, and the comma fails the next entry). Empty
// when no read or the first one failed.
std::string read_before_failure(const dialog_result& d);

// The screen origin that centres the drawing on a canvas, in 16-bit screen arithmetic:
// orgx = (width >> 1) - gr, orgy = (height >> 1) - (gr >> 1).
constexpr origin canvas_origin(std::int16_t gr, int width, int height) {
    const int half = gr >= 0 ? gr / 2 : -((1 - gr) / 2);  // gr >> 1, rounding down
    return {static_cast<std::int16_t>(static_cast<std::uint16_t>((width >> 1) - gr)),
            static_cast<std::int16_t>(static_cast<std::uint16_t>((height >> 1) - half))};
}
constexpr origin screen_origin(std::int16_t gr) { return canvas_origin(gr, 640, 480); }

// Everything a walk needs to draw a view.
struct sampling {
    precision numbers = precision::fix13;
    geometry fix;      // with precision::fix13
    geometry_f64 f64;  // with precision::ieee_double
    fourd::axes axes;
    critical_set set = critical_set::minus;
    std::int16_t inskin = 0, outskin = 0;
    fourd::canvas size;
    origin o;
    std::int16_t gr() const { return numbers == precision::fix13 ? fix.gr : f64.gr; }
};

// Refuses what make_geometry (make_geometry_f64) refuses.
std::variant<sampling, refusal> make_sampling(const view& v);
// The fixed-point picture of the entries with the other settings as by default.
sampling sampling_of(const geometry& g, std::int16_t inskin, std::int16_t outskin);

// The values of the axes: x at j = 0 ... gr (voxel x = gr - j), y at y = 0 ... gr - 1, z at
// z = 0 ... gr - 1, each followed by `pad` more of the same line.
template <class T>
struct axis_values {
    std::vector<T> x, y, z;
    T held{};
};
axis_values<fix13> values_of(const geometry& g, int pad = 0);
axis_values<double> values_of(const geometry_f64& g, int pad = 0);

// The point (ar, ai, br, bi) whose axes have the values x, y, z and whose held coordinate
// (a.held(), given where it is asked for every voxel) w.
template <class T>
std::array<T, 4> point_of(const fourd::axes& a, coordinate held, T x, T y, T z, T w) {
    std::array<T, 4> p{};
    p[static_cast<int>(a.along[0])] = x;
    p[static_cast<int>(a.along[1])] = y;
    p[static_cast<int>(a.along[2])] = z;
    p[static_cast<int>(held)] = w;
    return p;
}
template <class T>
std::array<T, 4> point_of(const fourd::axes& a, T x, T y, T z, T w) {
    return point_of(a, a.held(), x, y, z, w);
}

}  // namespace fourd
