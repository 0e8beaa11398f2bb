#include "picture/screen.hpp"

namespace fourd {

void initgraph(screen& s) { initgraph(s, s.width, s.height); }

void initgraph(screen& s, int width, int height) {
    s.open = true;
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (!s.depth.empty()) s.depth.assign(s.pixels.size(), -1);
    for (int i = 0; i < palette_size; ++i) s.palette[i] = static_cast<std::uint8_t>(i);
    s.colours = default_colours;
}

void setpalette(screen& s, int reg, int value) {
    if (!s.open || reg < 0 || reg >= palette_size || value < 0 || value >= palette_size) return;
    s.palette[reg] = static_cast<std::uint8_t>(value);
}

bool setrgbpalette(screen& s, int c, int r, int g, int b) {
    if (!s.open) return false;
    if (c >= 0 && c < palette_size) s.colours[c] = {r, g, b};
    return true;
}

}  // namespace fourd
