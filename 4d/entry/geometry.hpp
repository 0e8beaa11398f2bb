// The sampled cube in fixed point: corner, steps and screen origin.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "entry/dialog.hpp"
#include "set/fix13.hpp"

namespace fourd {

struct geometry {
    fix13 xecke = 0, yecke = 0, zecke = 0, wecke = 0, seite = 0;
    fix13 spaltex = 0, spaltey = 0, spaltez = 0;  // per voxel, per row, per slice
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
// side without fixed-point form and a resolution of 0 (which would divide by zero).
std::variant<geometry, refusal> make_geometry(const entries& e);

// Refuses a dialog whose read failed, naming the first entry that could not be read.
std::variant<geometry, refusal> make_geometry(const dialog_result& d);

// The screen origin that centres the drawing, in 16-bit screen arithmetic.
constexpr origin screen_origin(std::int16_t gr) {
    const int half = gr >= 0 ? gr / 2 : -((1 - gr) / 2);  // gr >> 1, rounding down
    return {static_cast<std::int16_t>(static_cast<std::uint16_t>(320 - gr)),
            static_cast<std::int16_t>(static_cast<std::uint16_t>(240 - half))};
}

}  // namespace fourd
