// The picture as a palette PNG with its view (png_file.cpp), for every file the program
// writes: the picture file of --png, and the window's saved pictures (snapshot.cpp).
#pragma once

#include <cstdio>
#include <string>

#include "display/display.hpp"
#include "picture/screen.hpp"

namespace fourd {

// Writes the picture to an open stream; returns why it failed, or nothing.
std::string write_png(std::FILE* f, const screen& s, const picture_note& note);

}  // namespace fourd
