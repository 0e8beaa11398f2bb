#include "files/rgb_png.hpp"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "files/png_failure.hpp"
#include "files/png_file.hpp"
#include "files/replace_file.hpp"

namespace fourd {
namespace {


// Nothing here may need a destructor: a longjmp passes this frame.
bool put(std::FILE* f, const rgb_picture& p, const picture_note& note, png_failure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 p.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text[2] = {};
    text[0].compression = text[1].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("4d-Eingaben");
    text[0].text = const_cast<char*>(note.text.c_str());
    text[1].key = const_cast<char*>("4d-Ansicht");
    text[1].text = const_cast<char*>(note.view.c_str());
    png_set_text(png, info, text, 2);
    // Smooth light: the Sub filter alone packs it nearly as well as libpng's choice per
    // row, in a fraction of its time. What it leaves are mostly runs of small differences,
    // which run-length deflate packs better than deflate's level 3 and in about half its
    // time (the typical cube lit at 1920 x 1080: 832 against 882 kB, about 25 against
    // 50 ms with the file's fsync; zlib 1.2.13).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.channels());
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&p.bytes[static_cast<std::size_t>(y) * stride]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string write_rgb_png(std::FILE* f, const rgb_picture& p, const picture_note& note) {
    png_failure failure;
    errno = 0;
    if (put(f, p, note, failure)) return {};
    std::string reason = errno ? file_error_text(errno) : "Fehler in libpng";
    if (failure.text[0]) reason += std::string(" (libpng: ") + failure.text + ")";
    return reason;
}

std::string write_rgb_picture(const png_target& target, const rgb_picture& p, const picture_note& note) {
    return replace_file(target, [&](std::FILE* f) { return write_rgb_png(f, p, note); });
}

}  // namespace fourd
