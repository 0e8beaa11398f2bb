// The lit picture of one view into its file: the body computed once (body/solid_body.hpp),
// drawn by the fast renderer or, with --reference, by the plain one (lit/render_lit.hpp),
// written as an RGB PNG with the view (files/rgb_png.hpp).
#pragma once

#include "display/target.hpp"
#include "entry/geometry.hpp"
#include "options.hpp"
#include "view/view.hpp"

namespace fourd {

// Returns the exit status.
int draw_lit(const options& o, const view& v, const sampling& sm, const png_target& target);

}  // namespace fourd
