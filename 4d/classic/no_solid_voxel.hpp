// Thresholds under which no voxel can be solid: a voxel's count lies in 1 ... inskin (it is
// 1 for inskin <= 0), and a voxel is solid from outskin on. The classic picture then stays
// black, which is told on standard error so that swapped thresholds do not pass unnoticed.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fourd {

constexpr bool no_voxel_can_be_solid(std::int16_t inskin, std::int16_t outskin) {
    return outskin > std::max<std::int16_t>(inskin, 1);
}

// The line that says so (with "4d: ", without the newline).
inline constexpr const char* no_solid_voxel_text =
    "4d: Kein Voxel kann den aeusseren Schwellwert erreichen: er ist groesser als der innere. "
    "Das Bild bleibt schwarz.";

}  // namespace fourd
