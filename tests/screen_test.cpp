#include "classic/screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "classic/palette.hpp"

namespace fourd {
namespace {

// A screen is 300 KB: keep it off the stack.
std::unique_ptr<screen> opened() {
    auto s = std::make_unique<screen>();
    initgraph(*s);
    return s;
}

// The EGA and VGA default palette, by its rule rather than as a table: bit 0 of the index
// is blue, bit 1 green, bit 2 red, each two thirds of full (42 of 63), and bit 3 adds a
// third (21) to all three channels; index 6 is brown, its green halved (21).
rgb ega_default(int i) {
    const int bright = i & 8 ? 21 : 0;
    rgb c{(i & 4 ? 42 : 0) + bright, (i & 2 ? 42 : 0) + bright, (i & 1 ? 42 : 0) + bright};
    if (i == 6) c.g = 21;
    return c;
}

int lit_pixels(const screen& s) {
    int n = 0;
    for (const auto p : s.pixels) n += p != 0;
    return n;
}

TEST(Screen, InitgraphBlanksAndResets) {
    auto s = std::make_unique<screen>();
    std::fill(s->pixels.begin(), s->pixels.end(), 7);
    s->palette.fill(3);
    s->colours.fill({1, 2, 3});
    initgraph(*s);
    EXPECT_TRUE(s->open);
    EXPECT_EQ(lit_pixels(*s), 0);
    for (int i = 0; i < palette_size; ++i) {
        EXPECT_EQ(s->palette[i], i) << i;
        EXPECT_EQ(s->shown(i), ega_default(i)) << i;
    }
    // A few of the standard colours, written out.
    EXPECT_EQ(s->shown(0), (rgb{0, 0, 0}));
    EXPECT_EQ(s->shown(1), (rgb{0, 0, 42}));   // blue
    EXPECT_EQ(s->shown(12), (rgb{63, 21, 21}));  // light red
    EXPECT_EQ(s->shown(6), (rgb{42, 21, 0}));
    EXPECT_EQ(s->shown(7), (rgb{42, 42, 42}));
    EXPECT_EQ(s->shown(15), (rgb{63, 63, 63}));
}

// A screen opened again is blank wherever it was drawn, also at the last pixel and on both
// sides of a page's edge; opened at another size and back, too.
TEST(Screen, InitgraphBlanksWhatWasDrawnAnywhere) {
    auto s = opened();
    const std::size_t n = s->pixels.size();
    for (const std::size_t at : {std::size_t{0}, std::size_t{4095}, std::size_t{4096}, n / 2, n - 1}) {
        s->pixels[at] = 9;
        initgraph(*s);
        EXPECT_EQ(lit_pixels(*s), 0) << at;
    }
    std::fill(s->pixels.begin(), s->pixels.end(), 5);
    initgraph(*s, 16, 16);
    EXPECT_EQ(s->pixels.size(), 256u);
    EXPECT_EQ(lit_pixels(*s), 0);
    std::fill(s->pixels.begin(), s->pixels.end(), 5);
    initgraph(*s, 640, 480);
    EXPECT_EQ(s->pixels.size(), n);
    EXPECT_EQ(lit_pixels(*s), 0);
}

// Pixel planes are zero when made, also where another plane was drawn and freed just before,
// small ones (from the heap) and large ones alike.
TEST(Screen, NewPixelPlanesAreZero) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{300}, std::size_t{70000}, std::size_t{640 * 480}}) {
        for (int round = 0; round < 2; ++round) {
            pixel_plane p(n);
            EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](std::uint8_t v) { return v == 0; })) << n;
            std::fill(p.begin(), p.end(), 7);
        }
        const pixel_plane a(n, 3), b = a;
        EXPECT_TRUE(a == b);
    }
}

struct point {
    int x, y;
};

TEST(Screen, PutpixelDropsPointsOffTheScreen) {
    auto s = opened();
    const point off[] = {{-1, 0},     {640, 0},   {0, -1},     {0, 480},     {-1, -1},
                         {640, 480},  {-1, 479},  {639, 480},  {-640, 1},    {100, -1},
                         {-32768, 0}, {32767, 0}, {0, -32768}, {0, 32767}};
    for (const point p : off) putpixel(*s, p.x, p.y, 5);
    EXPECT_EQ(lit_pixels(*s), 0);
    // Nothing beyond the pixels is touched either.
    for (int i = 0; i < palette_size; ++i) {
        EXPECT_EQ(s->palette[i], i);
        EXPECT_EQ(s->colours[i], ega_default(i));
    }
}

TEST(Screen, PutpixelSetsTheCornersAndOverwrites) {
    auto s = opened();
    const point corners[] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}};
    int c = 1;
    for (const point p : corners) putpixel(*s, p.x, p.y, c++);
    EXPECT_EQ(lit_pixels(*s), 4);
    c = 1;
    for (const point p : corners) EXPECT_EQ(s->at(p.x, p.y), c++) << p.x << "," << p.y;
    putpixel(*s, 639, 0, 8);
    EXPECT_EQ(s->at(639, 0), 8);
    EXPECT_EQ(lit_pixels(*s), 4);
}

TEST(Screen, SetpaletteOnlyWhileOpenAndInRange) {
    auto s = std::make_unique<screen>();
    setpalette(*s, 3, 5);
    EXPECT_EQ(s->palette[3], 0) << "closed screen";

    initgraph(*s);
    setpalette(*s, 3, 5);
    EXPECT_EQ(s->palette[3], 5);
    EXPECT_EQ(s->shown(3), ega_default(5));

    struct call {
        int reg, value;
    };
    // The last one names a colour register the screen does not have.
    const call ignored[] = {{-1, 2}, {16, 2}, {1000, 2}, {2, -1}, {2, -1000}, {2, 16}};
    for (const call c : ignored) setpalette(*s, c.reg, c.value);
    for (int i = 0; i < palette_size; ++i) EXPECT_EQ(s->palette[i], i == 3 ? 5 : i) << i;
}

TEST(Screen, SetrgbpaletteReportsAClosedScreen) {
    auto s = std::make_unique<screen>();
    EXPECT_FALSE(setrgbpalette(*s, 1, 42, 42, 0));
    EXPECT_EQ(s->colours[1], rgb{});

    initgraph(*s);
    EXPECT_TRUE(setrgbpalette(*s, 1, 42, 42, 0));
    EXPECT_EQ(s->shown(1), (rgb{42, 42, 0}));
    // A register outside the palette is ignored, but the screen is open.
    EXPECT_TRUE(setrgbpalette(*s, 16, 1, 1, 1));
    EXPECT_TRUE(setrgbpalette(*s, -1, 1, 1, 1));
    for (int i = 2; i < palette_size; ++i) EXPECT_EQ(s->colours[i], ega_default(i)) << i;
}

TEST(Screen, LoadPaletteGivesThePictureColours) {
    auto s = opened();
    // Registers pointed elsewhere beforehand are pointed back at their own colours.
    setpalette(*s, 1, 9);
    setpalette(*s, 12, 2);
    ASSERT_TRUE(load_palette(*s));

    const rgb expected[9] = {{0, 0, 0},    {42, 42, 0},   {63, 63, 0},  {42, 21, 42}, {63, 32, 63},
                             {32, 32, 0},  {40, 40, 0},   {32, 16, 32}, {40, 20, 40}};
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(s->shown(i), expected[i]) << "index " << i;
    for (int i = 9; i < palette_size; ++i)
        EXPECT_EQ(s->shown(i), ega_default(i)) << "index " << i;
    EXPECT_EQ(lit_pixels(*s), 0);
}

TEST(Screen, LoadPaletteOnAClosedScreenFailsAndChangesNothing) {
    auto s = std::make_unique<screen>();
    EXPECT_FALSE(load_palette(*s));
    EXPECT_FALSE(s->open);
    for (int i = 0; i < palette_size; ++i) {
        EXPECT_EQ(s->palette[i], 0);
        EXPECT_EQ(s->colours[i], rgb{});
    }
}

}  // namespace
}  // namespace fourd
