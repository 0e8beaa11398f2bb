// Exploring in the window: once the first picture has grown as always, every key changes
// the view (ui/explore/moves.hpp) and the picture of the new view follows. The pictures are
// computed on a thread of their own (picture_thread.hpp) while the window keeps showing
// the last complete one, so the window answers every key and q or Escape at once.
#pragma once

#include "io/images/display.hpp"
#include "ui/window/picture_thread.hpp"
#include "core/team/workers.hpp"
#include "core/view/view.hpp"

namespace fourd {

// A window for the picture of v; once it is complete, the window explores from v with the
// team (the whole session's), every later picture computed by the walk given (the
// session's: the fast one, or the reference walk with --reference).
opened_display open_explorer(const view& v, workers& team, picture_walk walk = fast_walk());

}  // namespace fourd
