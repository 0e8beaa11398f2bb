// The window's title while exploring: the program's name and, once the view has changed,
// what the view is (held coordinate, side, thresholds, resolution, set), then what the
// last key said, e.g.
//   4D-Mandelbrot-Menge: bi = 0.046875, Seite 3, Schwellwerte 20/12, Aufloesung 100, minus
#pragma once

#include <string>

#include "core/view/view.hpp"

namespace fourd {

// The essentials of a view, as the title shows them after the program's name.
std::string essentials_of(const view& v);

// The whole title; note (a sentence a key produced) follows after " - " without its full
// stop when not empty.
std::string title_of(const view& v, const std::string& note = {});

}  // namespace fourd
