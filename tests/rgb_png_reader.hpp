// An 8-bit RGB or RGBA PNG read back through libpng, for the lit picture's tests.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fourd::testing {

struct rgb_png {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1, bit_depth = 0, channels = 0;
    std::vector<std::uint8_t> bytes;  // row by row
    std::map<std::string, std::string> texts;
};

// Null unless the file is an 8-bit RGB or RGBA PNG.
inline std::unique_ptr<rgb_png> read_rgb_png(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    auto p = std::make_unique<rgb_png>();
    auto rows = std::make_unique<std::vector<png_bytep>>();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return nullptr;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    p->width = png_get_image_width(png, info);
    p->height = png_get_image_height(png, info);
    p->colour_type = png_get_color_type(png, info);
    p->bit_depth = png_get_bit_depth(png, info);
    if (p->bit_depth != 8 ||
        (p->colour_type != PNG_COLOR_TYPE_RGB && p->colour_type != PNG_COLOR_TYPE_RGB_ALPHA))
        png_longjmp(png, 1);
    p->channels = p->colour_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
    const std::size_t stride = static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->channels);
    p->bytes.resize(stride * p->height);
    for (png_uint_32 y = 0; y < p->height; ++y) rows->push_back(&p->bytes[y * stride]);
    png_read_image(png, rows->data());
    png_read_end(png, info);
    png_textp text = nullptr;
    const int texts = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < texts; ++i)
        p->texts[text[i].key] = std::string(text[i].text, text[i].text_length);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return p;
}

}  // namespace fourd::testing
