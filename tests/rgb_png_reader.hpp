// An 8-bit RGB or RGBA PNG read back through libpng, for the lit picture's tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "png_reader.hpp"

namespace fourd::testing {

struct rgb_png : png_header {
    int bit_depth = 0, channels = 0;
    std::vector<std::uint8_t> bytes;  // row by row
};

// Null unless the file is an 8-bit RGB or RGBA PNG.
inline std::unique_ptr<rgb_png> read_rgb_png(const std::string& path) {
    auto p = std::make_unique<rgb_png>();
    const bool read = read_png_with(path, *p, [&](png_structp png, png_infop info) {
        std::vector<png_bytep> rows;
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
