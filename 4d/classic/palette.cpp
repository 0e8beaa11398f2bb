#include "classic/palette.hpp"

namespace fourd {

bool load_palette(screen& s) {
    for (int i = 0; i < palette_size; ++i) setpalette(s, i, i);
    for (const palette_entry& e : picture_palette)
        if (!setrgbpalette(s, e.index, e.colour.r, e.colour.g, e.colour.b)) return false;
    return true;
}

}  // namespace fourd
