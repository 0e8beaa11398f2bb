/*
 * Splits a file name pattern at its one number, and puts a frame number back between the two
 * halves.
 */
#include "animation/frame_pattern.hpp"

namespace fourd {

std::optional<frame_pattern> pattern_of(std::string_view text) {
    frame_pattern p;
    bool numbered = false;
    std::string* out = &p.before;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // A lone % at the end passes this test with i at the end of the text and is refused at the
        // check for d.
        if (++i < text.size() && text[i] == '%') {
            out->push_back('%');
            continue;
        }
        if (numbered) return std::nullopt;
        // "bild-%04d.png" gives before "bild-", zeros, width 4 and after ".png"; frame 7 becomes
        // "bild-0007.png".
        if (i < text.size() && text[i] == '0') {
            p.zeros = true;
            ++i;
        }
        for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (++digits > 2) return std::nullopt;
            p.width = p.width * 10 + (text[i] - '0');
        }
        if (i >= text.size() || text[i] != 'd') return std::nullopt;
        numbered = true;
        out = &p.after;
    }
    if (!numbered) return std::nullopt;
    return p;
}

std::string file_of(const frame_pattern& p, int k) {
    std::string number = std::to_string(k);
    // A number longer than the width is kept whole.
    if (number.size() < static_cast<std::size_t>(p.width))
        number.insert(0, static_cast<std::size_t>(p.width) - number.size(), p.zeros ? '0' : ' ');
    return p.before + number + p.after;
}

}  // namespace fourd
