// What tests and benchmarks share: the typical entries and a screen ready to draw on.
#pragma once

#include <cstdint>

#include "core/entry/dialog.hpp"
#include "classic/palette.hpp"
#include "classic/screen.hpp"

namespace fourd::testing {

// Corners -1.5, -1.5, -1.5, 0, side 3, orientations 1, with the given thresholds.
inline entries typical_entries(std::int16_t gr, std::int16_t inskin = 20,
                               std::int16_t outskin = 12) {
    entries e;
    e.fxecke = e.fyecke = e.fzecke = -1.5f;
    e.fwecke = 0;
    e.fseite = 3;
    e.orx = e.ory = e.orz = 1;
    e.inskin = inskin;
    e.outskin = outskin;
    e.gr = gr;
    return e;
}

// An open screen with the program's palette loaded.
inline screen opened_screen() {
    screen s;
    initgraph(s);
    load_palette(s);
    return s;
}

}  // namespace fourd::testing
