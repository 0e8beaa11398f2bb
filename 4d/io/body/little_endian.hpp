// The binary formats of the body's files (STL, PLY, glTF, the raw data of .vti and .nrrd)
// fix their numbers' byte order: little-endian, whatever the machine's. Numbers are put into
// the records byte by byte, least significant first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace fourd {

// Each puts v at `at` and returns the byte after it.
inline unsigned char* put_u16le(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    return at + 2;
}
inline unsigned char* put_u32le(unsigned char* at, std::uint32_t v) {
    for (int n = 0; n < 4; ++n) at[n] = static_cast<unsigned char>(v >> (8 * n));
    return at + 4;
}
inline unsigned char* put_u64le(unsigned char* at, std::uint64_t v) {
    for (int n = 0; n < 8; ++n) at[n] = static_cast<unsigned char>(v >> (8 * n));
    return at + 8;
}
inline unsigned char* put_f32le(unsigned char* at, float v) { return put_u32le(at, std::bit_cast<std::uint32_t>(v)); }

// Writes the 16-bit numbers little-endian: as they are on a little-endian machine.
inline void write_i16le(std::FILE* f, std::span<const std::int16_t> v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::fwrite(v.data(), 2, v.size(), f);
    } else {
        std::vector<unsigned char> bytes(2 * v.size());
        for (std::size_t n = 0; n < v.size(); ++n) put_u16le(bytes.data() + 2 * n, static_cast<std::uint16_t>(v[n]));
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
}

}  // namespace fourd
