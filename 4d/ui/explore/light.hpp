// The explorer's moves of the lit picture, for the window (ui/window/explorer_window.cpp) and
// the web page (web/api.cpp) alike: l switches between the classic and the lit picture,
// and a drag over the lit picture turns the camera about the body. Plain functions from
// one view to the next, as the other moves (moves.hpp).
#pragma once

#include "ui/explore/moves.hpp"
#include "core/view/view.hpp"

namespace fourd {

// The lit picture with the settings `last` (those it had when l last switched it off, or
// the defaults) for a classic view, the classic picture for a lit one; the other values
// stay. The note tells how to turn the body when the lit picture comes.
outcome switch_light(const view& v, const lit_settings& last);

// A drag of (dx, dy) points over the lit view v: a quarter of a degree a point, the yaw with
// the pointer's way to the right (within -180 ... 180), the pitch with its way down (within
// -90 ... 90); both kept to hundredths of a degree. A classic view stays as it is.
view turned(const view& v, double dx, double dy);

}  // namespace fourd
