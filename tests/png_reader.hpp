// A palette PNG as the program writes it, read back with libpng: size, palette, one
// colour index per pixel and the text chunks. And a PNG file as its chunks, to take
// pictures apart and put damaged ones together.
#pragma once

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fourd::testing {

// What every PNG read back has: its header's size and colour type, and its text chunks.
struct png_header {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1;
    std::map<std::string, std::string> texts;
};

struct png_picture : png_header {
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;  // one colour index per byte, row by row

    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t rgb(png_uint_32 x, png_uint_32 y) const {
        const png_color c = palette.at(pixels.at(static_cast<std::size_t>(y) * width + x));
        return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    }
};

// Reads a PNG file through libpng into header: prepare(png, info) is called once the header
// is read, sets libpng's transformations and returns the rows to read into (empty: refused);
// the text chunks go to header.texts. False when the file is missing, damaged or refused. Everything
// that must survive a longjmp exists before the setjmp, and what changes after it lives on
// the heap: prepare must keep its own objects the same way.
template <class Prepare>
bool read_png_with(const std::string& path, png_header& header, Prepare prepare) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    auto rows = std::make_unique<std::vector<png_bytep>>();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.colour_type = png_get_color_type(png, info);
    *rows = prepare(png, info);
    if (rows->empty()) png_longjmp(png, 1);
    png_read_image(png, rows->data());
    png_read_end(png, info);
    png_textp text = nullptr;
    const int count = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; ++i) header.texts[text[i].key] = std::string(text[i].text, text[i].text_length);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// Null when the file is missing or not a palette PNG of whole bytes per pixel once unpacked.
inline std::unique_ptr<png_picture> read_png(const std::string& path) {
    auto p = std::make_unique<png_picture>();
    const bool read = read_png_with(path, *p, [&](png_structp png, png_infop info) {
        std::vector<png_bytep> rows;
        png_colorp plte = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &plte, &entries)) p->palette.assign(plte, plte + entries);
        png_set_packing(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != p->width) return rows;
        p->pixels.resize(static_cast<std::size_t>(p->width) * p->height);
        for (png_uint_32 y = 0; y < p->height; ++y) rows.push_back(&p->pixels[y * p->width]);
        return rows;
    });
    return read ? std::move(p) : nullptr;
}

struct png_chunk {
    std::string type;  // four letters
    std::string data;
    bool bad_crc = false;  // written with a wrong CRC
};

inline const std::string png_signature = "\x89PNG\r\n\x1a\n";

// The chunks after the signature, as they stand (no check); empty when there is no signature.
inline std::vector<png_chunk> chunks_of(const std::string& file) {
    std::vector<png_chunk> chunks;
    if (file.compare(0, 8, png_signature) != 0) return chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
        if (length > file.size() - at - 12) break;
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// The file of these chunks, each with its CRC (made wrong where asked).
inline std::string file_of(const std::vector<png_chunk>& chunks) {
    std::string file = png_signature;
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>(v >> shift & 255);
    };
    for (const png_chunk& c : chunks) {
        put32(static_cast<std::uint32_t>(c.data.size()));
        const std::string body = c.type + c.data;
        file += body;
        auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        put32(c.bad_crc ? crc ^ 1 : crc);
    }
    return file;
}

// A tEXt chunk: key, NUL, text.
inline png_chunk text_chunk(const std::string& key, const std::string& text) {
    return {"tEXt", key + std::string(1, '\0') + text};
}

// The text as a zlib stream.
inline std::string zlib_stream(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    z.resize(size);
    return z;
}

// A zTXt chunk: key, NUL, method 0, the zlib stream of text.
inline png_chunk zip_text_chunk(const std::string& key, const std::string& text) {
    return {"zTXt", key + std::string(2, '\0') + zlib_stream(text)};
}

// An iTXt chunk without language: key, NUL, compressed or not, method 0, two empty fields,
// the text (as a zlib stream when compressed).
inline png_chunk international_text_chunk(const std::string& key, const std::string& text, bool compressed) {
    return {"iTXt", key + std::string(1, '\0') + std::string(1, compressed ? '\1' : '\0') + std::string(3, '\0') +
                        (compressed ? zlib_stream(text) : text)};
}

inline std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace fourd::testing
