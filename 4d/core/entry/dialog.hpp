// The console dialog: title, heading and the eleven prompts with their reads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>

#include "core/entry/reader.hpp"

namespace fourd {

// The eleven entries in the order they are asked for. The five real ones as read: rounded
// to single precision for the fixed-point computation, to double precision for the other.
// Glossary: fxecke ... fwecke are the corner (x, y, z: where the three sampled axes start; w:
// the held fourth coordinate), fseite the cube's side length (seite), orx ... orz each axis's
// orientation (direction and multiple of its step), inskin the iteration limit, outskin the
// count from which a voxel is solid, gr the resolution (voxels per cube edge).
struct entries {
    double fxecke = 0, fyecke = 0, fzecke = 0, fwecke = 0, fseite = 0;
    std::int32_t orx = 0, ory = 0, orz = 0;
    std::int16_t inskin = 0, outskin = 0, gr = 0;
    friend bool operator==(const entries&, const entries&) = default;
};

inline constexpr int entry_count = 11;

// The program's title, in the dialog's heading and on its window.
inline constexpr std::string_view program_title = "4D-Mandelbrot-Menge";

// The name of each entry as its prompt shows it (without range and padding).
inline constexpr std::array<std::string_view, entry_count> entry_names = {
    "x-Ecke",         "y-Ecke",         "z-Ecke",         "w-Ecke",
    "Seitenlaenge",   "x-Orientierung", "y-Orientierung", "z-Orientierung",
    "Innerer Schwellwert", "Aeusserer Schwellwert", "Aufloesung"};

struct dialog_result {
    entries values;
    int failed = -1;  // index of the first entry that could not be read, or -1
    read_status failure = read_status::ok;
    int stopped_at = -1;  // the character the failed read stopped at
    bool doubles = false;  // the real entries were read in double precision
};

// Writes the dialog to out (flushed before every read) and reads the entries from in.
// After a failed read the remaining prompts are written without reading further.
// clear: clear the console first (only wanted when out is a terminal); doubles: the real
// entries are rounded to double rather than single precision; first: called once the
// console is cleared, before the title, for a word on another stream that is to stay in
// sight (that no window can open).
dialog_result run_dialog(reader& in, std::ostream& out, bool clear, bool doubles = false,
                         const std::function<void()>& first = {});

}  // namespace fourd
