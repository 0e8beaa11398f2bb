// Whether a frame is already complete on disk, for --missing: a run started again draws only
// the frames whose files do not hold their view's picture whole. One check per format of
// frame files, each a plain function of the file and the frame's view; an output that
// writes a file per frame brings its own (a PNG frame here).
//
// Complete means written by this program for exactly this view and readable to its end;
// anything else (no file, a file cut short or damaged, another view's picture, a foreign
// file) is drawn again and replaced. Frames are renamed into place whole, so a file cut
// short only comes from outside the program.
#pragma once

#include <string>

#include "core/view/view.hpp"

namespace fourd {

using frame_complete = bool (*)(const std::string& path, const view& v);

// A PNG (by its signature) that holds the view as --from reads it (its 4d-Ansicht chunk;
// in a picture of an older 4d, which has only the entries, those with the default
// settings) and whose image and chunks read to the end without error.
bool png_frame_complete(const std::string& path, const view& v);

}  // namespace fourd
