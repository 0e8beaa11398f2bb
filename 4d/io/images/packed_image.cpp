#include "io/images/packed_image.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/team/workers.hpp"

namespace fourd {
namespace {

// The pieces of an image of `height` rows: as many on every team, so that the file's bytes
// do not depend on the number of threads. 30 share out evenly among 2, 3, 5, 6, 10 and 15
// threads; a piece costs a block header and an empty block, for the typical picture at
// 640 x 480 some 25 bytes (47.8 against 47.1 kB in one stream).
int pieces_of(int height) { return std::min(height, 30); }

// Where a member's stream keeps its state: room carved from one block the caller allocates
// for all, given back with the block. zlib 1.2.13 asks for five pieces: its state (under
// 6 kB), the window and its chain (2^windowBits words each), the hash table
// (2^(memLevel + 7) words) and the symbols (2^(memLevel + 8) bytes).
struct zlib_room {
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;

    static std::size_t of(zlib_memory m) {  // a multiple of 64
        return 8192 + 4 * (std::size_t{1} << m.window_bits) + (std::size_t{3} << (m.level + 8)) + 5 * 64;
    }
    static voidpf take(voidpf room, uInt items, uInt size) {
        auto& r = *static_cast<zlib_room*>(room);
        const std::size_t n = (std::size_t{items} * size + 63) / 64 * 64;
        if (static_cast<std::size_t>(r.end - r.next) < n) return Z_NULL;
        void* p = r.next;
        r.next += n;
        return p;
    }
    static void give(voidpf, voidpf) {}
};

}  // namespace

std::vector<std::uint8_t> packed_image(int height, std::size_t row_bytes, const filtered_rows& rows,
                                       workers* team, zlib_memory memory) {
    const int pieces = pieces_of(height);
    const auto rows_of = [&](int piece) {
        return static_cast<int>(static_cast<std::int64_t>(height) * piece / pieces);
    };
    struct packed {
        std::size_t at = 0, size = 0;  // in the place for the packed bytes
        std::size_t room = 0;           // what it may take there
        uLong adler = 1;
        std::size_t raw = 0;
        bool ok = false;
    };
    std::vector<packed> out(static_cast<std::size_t>(pieces));
    std::size_t most = 0, bound = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const std::size_t raw = static_cast<std::size_t>(rows_of(piece + 1) - rows_of(piece)) * (row_bytes + 1);
        most = std::max(most, raw);
        packed& pk = out[static_cast<std::size_t>(piece)];
        pk.at = bound;
        pk.room = deflateBound(Z_NULL, static_cast<uLong>(raw)) + 16;
        bound += pk.room;
    }
    // One stream a member, reset for each of its pieces (a reset stream packs as a new one).
    // The caller allocates all memory of the job before it, in one block: for each member
    // its stream's room and its rows, and a place for what the pieces pack. Each member makes
    // its stream there. Allocated by the members at once from the program's one heap, they
    // queued behind each other: in a new process the last of fifteen members began 0.9 ms
    // into a packing of 1 ms, and their pieces took five times as long as alone. On a team
    // each piece packs into a place of its own (the pieces' bounds one after the other);
    // alone, the pieces follow each other: in places of their own they wrote a page each,
    // 30 page faults at resolution 1, where all of them fill one page.
    const unsigned members = team && team->size() > 1 ? team->size() : 1;
    std::vector<z_stream> streams(members);  // zlib's state points back at its stream: never moved
    std::vector<unsigned char> made(members, 0);
    const auto lines = [](std::size_t n) { return (n + 63) / 64 * 64; };
    const std::size_t room = zlib_room::of(memory), member_bytes = room + lines(most);
    // Not cleared: a member touches only what it uses. Rooms of whole cache lines each.
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[member_bytes * members + bound + 64]);
    std::uint8_t* const base = block.get() + (64 - reinterpret_cast<std::uintptr_t>(block.get()) % 64) % 64;
    std::uint8_t* const packed_bytes = base + member_bytes * members;
    std::vector<zlib_room> rooms(members);
    for (unsigned i = 0; i < members; ++i) {
        rooms[i] = {base + member_bytes * i, base + member_bytes * i + room};
        streams[i].zalloc = zlib_room::take;
        streams[i].zfree = zlib_room::give;
        streams[i].opaque = &rooms[i];
    }
    std::atomic<int> next{0};
    auto job = [&](unsigned me) {
        z_stream& z = streams[me];
        made[me] = deflateInit2(&z, 3, Z_DEFLATED, -memory.window_bits, memory.level, Z_RLE) == Z_OK;
        if (!made[me]) return;
        std::uint8_t* const raw = base + member_bytes * me + room;
        std::size_t used = 0;  // alone: the bytes packed so far
        for (int piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            const int y0 = rows_of(piece), y1 = rows_of(piece + 1);
            packed& pk = out[static_cast<std::size_t>(piece)];
            if (members == 1) {
                pk.at = used;
                pk.room = bound - used;
            }
            pk.raw = static_cast<std::size_t>(y1 - y0) * (row_bytes + 1);
            rows(y0, y1, raw);
            pk.adler = adler32(1, raw, static_cast<uInt>(pk.raw));
            if (deflateReset(&z) != Z_OK) break;
            z.next_in = raw;
            z.avail_in = static_cast<uInt>(pk.raw);
            z.next_out = packed_bytes + pk.at;
            z.avail_out = static_cast<uInt>(pk.room);
            const int end = piece + 1 == pieces ? Z_FINISH : Z_SYNC_FLUSH;
            const int got = deflate(&z, end);
            pk.ok = (end == Z_FINISH ? got == Z_STREAM_END : got == Z_OK) && z.avail_in == 0;
            pk.size = pk.room - z.avail_out;
            used += pk.size;
        }
    };
    if (members > 1)
        team->run(job);
    else
        job(0);
    for (unsigned i = 0; i < members; ++i)
        if (made[i]) deflateEnd(&streams[i]);
    std::size_t size = 2 + 4;
    for (const packed& pk : out) {
        if (!pk.ok) return {};
        size += pk.size;
    }
    std::vector<std::uint8_t> all;
    all.reserve(size);
    all.push_back(0x78);  // deflate, a window of 32 kB
    all.push_back(0x01);
    uLong adler = 1;
    for (const packed& pk : out) {
        all.insert(all.end(), packed_bytes + pk.at, packed_bytes + pk.at + pk.size);
        adler = adler32_combine(adler, pk.adler, static_cast<z_off_t>(pk.raw));
    }
    for (int shift = 24; shift >= 0; shift -= 8) all.push_back(static_cast<std::uint8_t>(adler >> shift));
    return all;
}

}  // namespace fourd
