// The mesh as binary glTF 2.0 (.glb), which browsers and Blender open: one mesh of
// triangles with positions, normals (area-weighted over the triangles at each vertex, so
// the surface shades smooth) and colours (unsigned bytes, normalised) per vertex, the view
// in the asset's extras. The binary chunk is written in the order of its views: positions,
// normals, colours, indices; its length is known from the counts before anything is made.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "files/target.hpp"
#include "files/body_mesh.hpp"

namespace fourd {
namespace {

std::string json_string(const std::string& s) {
    std::string r = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            r += u;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

// Writes the value as it lies in memory, so glTF's little-endian order needs a little-endian
// machine. No result is returned: a failed write stays in the stream's error flag, which write_glb
// reads at its end.
void put_u32(std::FILE* f, std::uint32_t v) { std::fwrite(&v, 4, 1, f); }

}  // namespace

// Goes through the points and triangles twice, first for bounds and normals, then to write them.
// The lengths in the header come from m.points and m.triangles, so each_triangle must call back
// exactly m.triangles times, and m.colours needs an entry for each point.
std::string write_glb(std::FILE* f, const body_mesh& m, const std::string& note) {
    const std::size_t n = m.points, t = m.triangles;
    if (n == 0 || t == 0) {
        // No body: a scene without a mesh (glTF allows no empty accessors).
        std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"4d 1.0\",\"extras\":{\"4d-Ansicht\":" +
                           json_string(note) + "}},\"scene\":0,\"scenes\":[{\"nodes\":[]}]}";
        while (json.size() % 4) json += ' ';
        put_u32(f, 0x46546C67);
        put_u32(f, 2);
        // The 12 bytes of the file header, the 8 of the chunk's length and type, and the padded
        // text; there is no binary chunk here.
        put_u32(f, static_cast<std::uint32_t>(12 + 8 + json.size()));
        put_u32(f, static_cast<std::uint32_t>(json.size()));
        put_u32(f, 0x4E4F534A);
        std::fwrite(json.data(), 1, json.size(), f);
        return std::ferror(f) ? file_error_text(errno ? errno : EIO) : std::string();
    }
    std::array<float, 3> lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::max()};
    // Both bounds start at the far end of the float range, so the first point replaces them.
    std::array<float, 3> hi{-lo[0], -lo[1], -lo[2]};
    for (std::size_t i = 0; i < n; ++i) {
        const auto p = m.point(i);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    if (n == 0) lo = hi = {0, 0, 0};
    std::vector<std::array<float, 3>> normals(n, {0, 0, 0});
    // The cross product is left at its own length, twice the triangle's area, which gives the
    // weighting: corners (0,0,0), (2,0,0), (0,1,0) add (0,0,2) to each of the three. It points
    // outwards because the corners run counter-clockwise seen from outside.
    m.each_triangle([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto p = m.point(a), q = m.point(b), r = m.point(c);
        const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        const float v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const float w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (const std::uint32_t k : {a, b, c})
            for (int i = 0; i < 3; ++i) normals[k][i] += w[i];
    });
    for (auto& v : normals) {
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The sum is zero for a point without triangles or where the contributions cancel;
        // dividing would give NaN, and glTF wants unit normals, so an arbitrary one stands in.
        if (len > 0) {
            for (float& x : v) x /= len;
        } else {
            v = {0, 0, 1};
        }
    }

    // Every block is a multiple of 4 bytes, so neither the views nor the chunk need padding. With
    // 4 points and 2 triangles: 48 + 48 + 16 + 24 = 136 bytes, the views starting at 0, 48, 96 and
    // 112.
    const std::size_t pos_bytes = n * 12, col_bytes = n * 4, idx_bytes = t * 12;
    const std::size_t bin = 2 * pos_bytes + col_bytes + idx_bytes;
    // Nine significant digits bring a float back exactly, so the bounds in the text equal the
    // positions' extremes.
    const auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.9g", v);
        return std::string(b);
    };
    const auto vec = [&](const std::array<float, 3>& v) {
        return "[" + num(v[0]) + "," + num(v[1]) + "," + num(v[2]) + "]";
    };
    // Accessor k reads buffer view k, and the attributes and indices name accessors by these
    // numbers, so a new view has to keep all three lists in step. The index accessor counts
    // corners, three per triangle.
    std::string json =
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"4d 1.0\",\"extras\":{\"4d-Ansicht\":" +
        json_string(note) + "}},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,\"name\":\"body\"}],"
        "\"materials\":[{\"name\":\"body\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1],"
        "\"metallicFactor\":0,\"roughnessFactor\":0.6},\"doubleSided\":false}],"
        "\"meshes\":[{\"name\":\"body\",\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1,\"COLOR_0\":2},"
        "\"indices\":3,\"material\":0,\"mode\":4}]}],"
        "\"buffers\":[{\"byteLength\":" + std::to_string(bin) + "}],"
        "\"bufferViews\":["
        "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + std::to_string(pos_bytes) + ",\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":" + std::to_string(pos_bytes) + ",\"byteLength\":" + std::to_string(pos_bytes) + ",\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":" + std::to_string(2 * pos_bytes) + ",\"byteLength\":" + std::to_string(col_bytes) + ",\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":" + std::to_string(2 * pos_bytes + col_bytes) + ",\"byteLength\":" + std::to_string(idx_bytes) + ",\"target\":34963}],"
        "\"accessors\":["
        "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(n) + ",\"type\":\"VEC3\",\"min\":" + vec(lo) + ",\"max\":" + vec(hi) + "},"
        "{\"bufferView\":1,\"componentType\":5126,\"count\":" + std::to_string(n) + ",\"type\":\"VEC3\"},"
        "{\"bufferView\":2,\"componentType\":5121,\"normalized\":true,\"count\":" + std::to_string(n) + ",\"type\":\"VEC4\"},"
        "{\"bufferView\":3,\"componentType\":5125,\"count\":" + std::to_string(3 * t) + ",\"type\":\"SCALAR\"}]}";
    while (json.size() % 4) json += ' ';

    put_u32(f, 0x46546C67);  // "glTF"
    put_u32(f, 2);
    // The JSON length includes its padding spaces, which put the binary chunk on a multiple of 4.
    put_u32(f, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin));
    put_u32(f, static_cast<std::uint32_t>(json.size()));
    put_u32(f, 0x4E4F534A);  // "JSON"
    std::fwrite(json.data(), 1, json.size(), f);
    put_u32(f, static_cast<std::uint32_t>(bin));
    put_u32(f, 0x004E4942);  // "BIN"
    for (std::size_t i = 0; i < n; ++i) std::fwrite(m.point(i).data(), 4, 3, f);
    for (std::size_t i = 0; i < n; ++i) std::fwrite(normals[i].data(), 4, 3, f);
    normals = {};
    // glTF's vertex colours are linear light; the mesh's are sRGB, as a picture's.
    std::array<unsigned char, 256> linear{};
    // Tabled so that the power is taken 256 times, not three times per point. Byte 10 lies on the
    // straight part and gives 1; byte 128 gives 55.
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        linear[static_cast<std::size_t>(v)] = static_cast<unsigned char>(std::lround(l * 255.0));
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The opaque alpha fills the colour to four bytes, keeping each vertex aligned.
        const unsigned char c[4] = {linear[m.colours[i].r], linear[m.colours[i].g], linear[m.colours[i].b], 255};
        std::fwrite(c, 1, 4, f);
    }
    // The corner order is kept: the material is single-sided, so a turned triangle would be
    // culled.
    m.each_triangle([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const std::uint32_t v[3] = {a, b, c};
        std::fwrite(v, 4, 3, f);
    });
    // Covers only what the stream has tried to write; bytes still buffered show their failure when
    // the caller flushes.
    return std::ferror(f) ? file_error_text(errno ? errno : EIO) : std::string();
}

}  // namespace fourd
