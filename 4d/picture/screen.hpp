// The graphics screen: 640 x 480 colour indices, sixteen palette registers that map the
// indices to sixteen colour registers of 6 bits per channel. It lives in memory; a
// display only reads it.
#pragma once

#include <array>
#include <cstdint>

namespace fourd {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int palette_size = 16;

struct rgb {
    int r = 0, g = 0, b = 0;  // 0 ... 63
    friend bool operator==(const rgb&, const rgb&) = default;
};

struct screen {
    bool open = false;
    std::array<std::uint8_t, screen_width * screen_height> pixels{};
    std::array<std::uint8_t, palette_size> palette{};  // palette register -> colour register
    std::array<rgb, palette_size> colours{};           // colour registers

    std::uint8_t at(int x, int y) const { return pixels[y * screen_width + x]; }
    // The colour a pixel of index i shows.
    rgb shown(int i) const { return colours[palette[i]]; }
};

// The standard sixteen colours, in 6 bits per channel.
inline constexpr std::array<rgb, palette_size> default_colours = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// Opens the screen: all pixels 0, the default palette.
void initgraph(screen& s);
// Points palette register reg at colour register value; only while the screen is open
// and for a register and value inside the palette, otherwise nothing happens.
void setpalette(screen& s, int reg, int value);
// Sets colour register c. False when the screen is not open: the caller must report it.
// A register outside the palette is ignored.
bool setrgbpalette(screen& s, int c, int r, int g, int b);
// Sets one pixel; a point off the screen is dropped.
inline void putpixel(screen& s, int x, int y, int c) {
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    s.pixels[y * screen_width + x] = static_cast<std::uint8_t>(c & (palette_size - 1));
}

}  // namespace fourd
