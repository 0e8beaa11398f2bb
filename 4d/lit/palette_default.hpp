// The default colours of the body by a property of its surface (the count): a gradient from
// deep blue through teal and gold to a warm white, even in lightness, so that the layers of
// the set read as bands on any material. t runs from 0 (the outer threshold) to 1 (inskin).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace fourd {

struct rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

inline rgb8 palette_default(double t) {
    static constexpr std::array<std::array<double, 3>, 5> stops = {{
        {24, 38, 92}, {22, 120, 140}, {120, 190, 120}, {240, 190, 70}, {250, 240, 220}}};
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    const double at = t * static_cast<double>(stops.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(at), stops.size() - 2);
    const double f = at - static_cast<double>(i);
    const auto mix = [&](int c) {
        return static_cast<std::uint8_t>(std::lround(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f));
    };
    return {mix(0), mix(1), mix(2)};
}

}  // namespace fourd
