// The file names of an animation's frames: one printf-style number in the pattern, filled
// in as printf would, everything else refused.
#include "animation/frame_pattern.hpp"

#include <gtest/gtest.h>

namespace fourd {
namespace {

TEST(FramePattern, OneNumberFilledInAsPrintfWould) {
    const struct {
        const char* pattern;
        int frame;
        const char* file;
    } good[] = {
        {"bild-%04d.png", 7, "bild-0007.png"},
        {"bild-%04d.png", 123456, "bild-123456.png"},  // wider than asked
        {"%d", 0, "0"},
        {"%d.png", 99999, "99999.png"},
        {"f%3d", 5, "f  5"},
        {"f%0d", 5, "f5"},
        {"%%%d%%.png", 3, "%3%.png"},
        {"100%% %02d", 1, "100% 01"},
        {"ordner-%02d/bild.png", 4, "ordner-04/bild.png"},
        {"%99d", 1, nullptr},  // 98 blanks and the 1
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.pattern);
        const auto p = pattern_of(c.pattern);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(file_of(*p, c.frame), c.file ? c.file : std::string(98, ' ') + "1");
    }
    for (const char* bad : {"bild.png", "", "%%", "%d%d", "bild-%04d-%d.png", "%s", "%", "bild-%",
                            "bild-%04", "%x", "%i", "%u", "%ld", "%-4d", "%+d", "% d", "%5.2d",
                            "%100d", "%*d", "%1$d", "%%d%"}) {
        EXPECT_FALSE(pattern_of(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace fourd
