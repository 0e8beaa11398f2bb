// Palettes for the lit picture in GIMP's text format (.gpl), which people share:
//   GIMP Palette
//   Name: Sunset          (optional, as are Columns: and # comments)
//   255 128   0  Orange   (red, green, blue from 0 to 255, then an optional name)
// The parser takes any bytes; the reading of the file (palette_file.hpp) limits its size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/view/view.hpp"

namespace fourd {

inline constexpr std::size_t palette_file_max = 64 * 1024;

// The colours, or why the text is no palette: a German phrase for the end of a sentence.
std::variant<std::vector<rgb8>, std::string> palette_of_gpl(std::string_view text);

}  // namespace fourd
