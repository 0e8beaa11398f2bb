// An 8-bit RGB or RGBA PNG read back through libpng, for the lit picture's tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "png_reader.hpp"

namespace fourd::testing {

struct rgb_png {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1, bit_depth = 0, channels = 0;
    std::vector<std::uint8_t> bytes;  // row by row
    std::map<std::string, std::string> texts;
};

// Null unless the file is an 8-bit RGB or RGBA PNG.
inline std::unique_ptr<rgb_png> read_rgb_png(const std::string& path) {
    auto p = std::make_unique<rgb_png>();
    const bool read = read_png_with(path, p->texts, [&](png_structp png, png_infop info) {
        std::vector<png_bytep> rows;
        p->width = png_get_image_width(png, info);
        p->height = png_get_image_height(png, info);
        p->colour_type = png_get_color_type(png, info);
        p->bit_depth = png_get_bit_depth(png, info);
        if (p->bit_depth != 8 ||
            (p->colour_type != PNG_COLOR_TYPE_RGB && p->colour_type != PNG_COLOR_TYPE_RGB_ALPHA))
            return rows;
        p->channels = p->colour_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
        const std::size_t stride = static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->channels);
        p->bytes.resize(stride * p->height);
        for (png_uint_32 y = 0; y < p->height; ++y) rows.push_back(&p->bytes[y * stride]);
        return rows;
    });
    return read ? std::move(p) : nullptr;
}

}  // namespace fourd::testing
