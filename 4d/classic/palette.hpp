// The program's palette: black, a yellow family and a matching magenta family.
#pragma once

#include "classic/screen.hpp"

namespace fourd {

struct palette_entry {
    int index;
    rgb colour;
};

inline constexpr std::array<palette_entry, 9> picture_palette = {{
    {0, {0, 0, 0}},
    {1, {42, 42, 0}},
    {2, {63, 63, 0}},
    {5, {32, 32, 0}},
    {6, {40, 40, 0}},
    {3, {42, 21, 42}},
    {4, {63, 32, 63}},
    {7, {32, 16, 32}},
    {8, {40, 20, 40}},
}};

// A colour channel's 6 bits as 8, rounded: as every picture shows it (window, PNG, GIF).
constexpr int eight_bits(int v) {
    v = v < 0 ? 0 : v > 63 ? 63 : v;
    return (v * 255 + 31) / 63;
}

// Points each palette register at its own colour register, then sets the nine colours.
// False when the screen is not open.
bool load_palette(screen& s);

}  // namespace fourd
