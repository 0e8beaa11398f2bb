// A --palette file read from the disk (gpl_palette.hpp parses it), before the dialog.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/view/view.hpp"

namespace fourd {

// The colours, or why the file holds no palette: a German phrase for the end of a sentence.
std::variant<std::vector<rgb8>, std::string> palette_from_file(const std::string& path);

}  // namespace fourd
