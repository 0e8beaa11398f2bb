// The file names of an animation's frames: a pattern with one frame number in printf's
// form, "bild-%04d.png". The number is %d with an optional 0 flag and width (at most two
// digits); %% stands for a percent sign. The program fills it in itself, never through
// printf, so that any text is safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fourd {

struct frame_pattern {
    std::string before, after;  // the text around the number, %% already made %
    int width = 0;              // at least this many characters
    bool zeros = false;         // filled with 0 rather than blanks
};

// Nothing unless the text has exactly one number and no other conversion.
std::optional<frame_pattern> pattern_of(std::string_view text);

// The name of frame k >= 0.
std::string file_of(const frame_pattern& p, int k);

}  // namespace fourd
