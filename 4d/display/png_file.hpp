// One picture written to its file as a palette PNG with its view, atomically: into a
// temporary file beside the target, flushed to the disk and renamed over the target; on
// failure or interruption the temporary file is removed (display/interrupt.hpp). Safe to
// call on several threads at once, each with a picture of its own.
#pragma once

#include <string>

#include "display/display.hpp"
#include "display/target.hpp"
#include "picture/screen.hpp"

namespace fourd {

// Why the picture could not be written, as a phrase for "... geschrieben werden: <reason>.",
// or nothing.
std::string write_picture(const png_target& target, const screen& s, const picture_note& note);

}  // namespace fourd
