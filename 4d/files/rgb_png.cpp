#include "files/rgb_png.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "files/png_failure.hpp"
#include "files/png_texts.hpp"
#include "files/png_file.hpp"
#include "files/replace_file.hpp"
#include "picture/workers.hpp"

namespace fourd {
namespace {

// The image's zlib data, packed on the team: the rows Sub-filtered and cut into pieces, each
// piece run-length deflated on its own and ended on a byte (a sync flush; the last one
// finishes the stream), the pieces one after the other behind the two-byte header, and the
// Adler-32 of all rows combined from the pieces'. The same rows as libpng's with the Sub
// filter; run-length matches reach back one pixel only, so a piece loses nothing by not
// seeing the one before. Empty if zlib failed.
std::vector<std::uint8_t> packed_rows(const rgb_picture& p, workers& team) {
    const int n = p.channels();
    const std::size_t stride = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(n);
    const int pieces = std::min(p.height, static_cast<int>(team.size()) * 2);
    struct packed {
        std::vector<std::uint8_t> bytes;
        uLong adler = 1;
        std::size_t raw = 0;
        bool ok = false;
    };
    std::vector<packed> out(static_cast<std::size_t>(pieces));
    std::atomic<int> next{0};
    auto job = [&](unsigned) {
        std::vector<std::uint8_t> raw;
        for (int piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            const int y0 = static_cast<int>(static_cast<std::int64_t>(p.height) * piece / pieces);
            const int y1 = static_cast<int>(static_cast<std::int64_t>(p.height) * (piece + 1) / pieces);
            raw.resize(static_cast<std::size_t>(y1 - y0) * (stride + 1));
            std::uint8_t* r = raw.data();
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = &p.bytes[static_cast<std::size_t>(y) * stride];
                *r++ = 1;  // Sub
                for (std::size_t i = 0; i < stride; ++i)
                    *r++ = static_cast<std::uint8_t>(row[i] - (i >= static_cast<std::size_t>(n) ? row[i - static_cast<std::size_t>(n)] : 0));
            }
            packed& pk = out[static_cast<std::size_t>(piece)];
            pk.raw = raw.size();
            pk.adler = adler32(1, raw.data(), static_cast<uInt>(raw.size()));
            z_stream z{};
            if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) continue;
            pk.bytes.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
            z.next_in = raw.data();
            z.avail_in = static_cast<uInt>(raw.size());
            z.next_out = pk.bytes.data();
            z.avail_out = static_cast<uInt>(pk.bytes.size());
            const int end = piece + 1 == pieces ? Z_FINISH : Z_SYNC_FLUSH;
            const int got = deflate(&z, end);
            pk.ok = (end == Z_FINISH ? got == Z_STREAM_END : got == Z_OK) && z.avail_in == 0;
            pk.bytes.resize(pk.bytes.size() - z.avail_out);
            deflateEnd(&z);
        }
    };
    team.run(job);
    std::vector<std::uint8_t> all = {0x78, 0x01};  // deflate, a window of 32 kB
    uLong adler = 1;
    for (const packed& pk : out) {
        if (!pk.ok) return {};
        all.insert(all.end(), pk.bytes.begin(), pk.bytes.end());
        adler = adler32_combine(adler, pk.adler, static_cast<z_off_t>(pk.raw));
    }
    for (int shift = 24; shift >= 0; shift -= 8) all.push_back(static_cast<std::uint8_t>(adler >> shift));
    return all;
}


// Nothing here may need a destructor: a longjmp passes this frame.
bool put(std::FILE* f, const rgb_picture& p, const picture_note& note, const std::vector<std::uint8_t>& image,
         png_failure& failure) {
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
    set_note_texts(png, info, note);
    // Smooth light: the Sub filter alone packs it nearly as well as libpng's choice per
    // row, in a fraction of its time. What it leaves are mostly runs of small differences,
    // which run-length deflate packs better than deflate's level 3 and in about half its
    // time (the typical cube lit at 1920 x 1080: 832 against 882 kB, about 25 against
    // 50 ms with the file's fsync on one thread; zlib 1.2.13). packed_rows does the same in
    // pieces on a team.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    if (!image.empty()) {
        // Packed already: the image chunk and the end.
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), image.data(), image.size());
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        png_destroy_write_struct(&png, &info);
        return true;
    }
    const std::size_t stride = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.channels());
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&p.bytes[static_cast<std::size_t>(y) * stride]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string write_rgb_png(std::FILE* f, const rgb_picture& p, const picture_note& note, workers* team) {
    std::vector<std::uint8_t> image;
    if (team && team->size() > 1 && p.height > 1) image = packed_rows(p, *team);
    png_failure failure;
    errno = 0;
    if (put(f, p, note, image, failure)) return {};
    std::string reason = errno ? file_error_text(errno) : "Fehler in libpng";
    if (failure.text[0]) reason += std::string(" (libpng: ") + failure.text + ")";
    return reason;
}

std::string write_rgb_picture(const png_target& target, const rgb_picture& p, const picture_note& note,
                              workers* team) {
    return replace_file(target, [&](std::FILE* f) { return write_rgb_png(f, p, note, team); });
}

}  // namespace fourd
