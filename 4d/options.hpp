// The command line: everything is optional; without options the picture goes to a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "view/view.hpp"

namespace fourd {

struct options {
    std::optional<std::string> png;   // draw into this file instead of a window
    std::optional<std::string> from;  // the view from this file instead of the dialog
    // The settings of the view; unset: as the file says, or by default.
    std::optional<critical_set> set;
    std::optional<fourd::axes> axes;
    std::optional<precision> numbers;
    std::optional<canvas> size;
    unsigned threads = 0;             // 0: all hardware threads
    bool reference = false;           // the plain one-voxel-at-a-time walk
    bool help = false, version = false;
};

struct parsed_options {
    options opts;
    std::string error;  // not empty: the line to report before the usage
};

parsed_options parse_options(const std::vector<std::string>& args);

extern const char* const usage_text;
extern const char* const version_text;

}  // namespace fourd
