#include "files/packed_image.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>

#include "picture/workers.hpp"

namespace fourd {
namespace {

// The pieces of an image of `height` rows: as many on every team, so that the file's bytes
// do not depend on the number of threads. 30 share out evenly among 2, 3, 5, 6, 10 and 15
// threads; a piece costs a block header and an empty block, for the typical picture at
// 640 x 480 some 25 bytes (47.8 against 47.1 kB in one stream).
int pieces_of(int height) { return std::min(height, 30); }

}  // namespace

std::vector<std::uint8_t> packed_image(int height, std::size_t row_bytes, const filtered_rows& rows,
                                       workers* team, zlib_memory memory) {
    const int pieces = pieces_of(height);
    struct packed {
        std::vector<std::uint8_t> bytes;
        uLong adler = 1;
        std::size_t raw = 0;
        bool ok = false;
    };
    std::vector<packed> out(static_cast<std::size_t>(pieces));
    std::atomic<int> next{0};
    auto job = [&](unsigned) {
        // One stream a member, reset for each of its pieces (a reset stream packs as a new
        // one): its state is worth making once.
        z_stream z{};
        if (deflateInit2(&z, 3, Z_DEFLATED, -memory.window_bits, memory.level, Z_RLE) != Z_OK) return;
        std::vector<std::uint8_t> raw;
        for (int piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            const int y0 = static_cast<int>(static_cast<std::int64_t>(height) * piece / pieces);
            const int y1 = static_cast<int>(static_cast<std::int64_t>(height) * (piece + 1) / pieces);
            raw.resize(static_cast<std::size_t>(y1 - y0) * (row_bytes + 1));
            rows(y0, y1, raw.data());
            packed& pk = out[static_cast<std::size_t>(piece)];
            pk.raw = raw.size();
            pk.adler = adler32(1, raw.data(), static_cast<uInt>(raw.size()));
            if (deflateReset(&z) != Z_OK) break;
            pk.bytes.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
            z.next_in = raw.data();
            z.avail_in = static_cast<uInt>(raw.size());
            z.next_out = pk.bytes.data();
            z.avail_out = static_cast<uInt>(pk.bytes.size());
            const int end = piece + 1 == pieces ? Z_FINISH : Z_SYNC_FLUSH;
            const int got = deflate(&z, end);
            pk.ok = (end == Z_FINISH ? got == Z_STREAM_END : got == Z_OK) && z.avail_in == 0;
            pk.bytes.resize(pk.bytes.size() - z.avail_out);
        }
        deflateEnd(&z);
    };
    if (team && team->size() > 1)
        team->run(job);
    else
        job(0);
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

}  // namespace fourd
