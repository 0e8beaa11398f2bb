// An animation of lit pictures (animate.hpp hands it over when the frames are lit): frame
// after frame on one team, the body computed again only when a frame's cube differs from
// the one before (a turntable computes it once), each frame an RGB PNG of its own or all of
// them one GIF (files/rgb_gif.hpp).
#pragma once

#include <optional>

#include "animation/frame_views.hpp"
#include "files/target.hpp"
#include "options.hpp"

namespace fourd {

// Returns the exit status.
int animate_lit(const options& o, const animation& a, const std::optional<png_target>& gif);

}  // namespace fourd
