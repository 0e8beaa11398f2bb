// A palette PNG as the program writes it, read back with libpng: size, palette, one
// colour index per pixel and the text chunks.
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

struct png_picture {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;  // one colour index per byte, row by row
    std::map<std::string, std::string> texts;

    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t rgb(png_uint_32 x, png_uint_32 y) const {
        const png_color c = palette.at(pixels.at(static_cast<std::size_t>(y) * width + x));
        return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    }
};

// Null when the file is missing or not a palette PNG of whole bytes per pixel once unpacked.
inline std::unique_ptr<png_picture> read_png(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    // Everything that must survive a longjmp exists before the setjmp, and what changes
    // after it lives on the heap.
    auto p = std::make_unique<png_picture>();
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
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries)) p->palette.assign(plte, plte + entries);
    png_set_packing(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != p->width) png_longjmp(png, 1);
    p->pixels.resize(static_cast<std::size_t>(p->width) * p->height);
    for (png_uint_32 y = 0; y < p->height; ++y) rows->push_back(&p->pixels[y * p->width]);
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
