// A PNG's image data packed in pieces, on a team where there is one: the rows, each behind
// its filter byte, cut into a fixed number of pieces; each piece run-length deflated on its
// own and ended on a byte (a sync flush; the last one finishes the stream); the pieces one
// after the other behind zlib's two-byte header, and the Adler-32 of all rows combined from
// the pieces'. Run-length matches reach back one byte, so a piece loses only its first
// byte's match by not seeing the one before. The same bytes on any team and on none. The
// palette picture (png_file.cpp) and the lit one (rgb_png.cpp) put the result into one image
// chunk; what a reader decodes from it is what libpng's own rows give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fourd {

class workers;

// The rows y0 ... y1 - 1, each as its filter byte and then `row_bytes` bytes, written from
// out on.
using filtered_rows = std::function<void(int y0, int y1, std::uint8_t* out)>;

// zlib's windowBits and memLevel. Run-length matches need no window; memLevel sets how many
// symbols make a block (2^(level + 6)) and the size of a hash table the run-length
// strategy never reads, 2^(level + 8) bytes, cleared for every piece.
struct zlib_memory {
    int window_bits = 15, level = 8;
};

// The zlib stream of `height` rows of `row_bytes` bytes (their filter bytes not counted),
// made by `rows` (on the team's threads if there is a team, for pieces of rows that do not
// overlap); empty if zlib failed.
std::vector<std::uint8_t> packed_image(int height, std::size_t row_bytes, const filtered_rows& rows,
                                       workers* team, zlib_memory memory = {});

}  // namespace fourd
