// The mesh as binary PLY with a colour per vertex (MeshLab, Blender, CloudCompare): the
// view's text in a comment of the header, then the vertices (position, colour) and the
// triangles as lists of three indices.
#include <cerrno>
#include <cstring>

#include "files/target.hpp"
#include "files/body_mesh.hpp"

namespace fourd {

std::string write_ply(std::FILE* f, const body_mesh& m, const std::string& note) {
    std::string line = note;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(f,
                 "ply\nformat binary_little_endian 1.0\ncomment 4d-Ansicht %s\n"
                 "element vertex %zu\nproperty float x\nproperty float y\nproperty float z\n"
                 "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                 "element face %zu\nproperty list uchar uint vertex_indices\nend_header\n",
                 line.c_str(), m.points, m.triangles);
    for (std::size_t n = 0; n < m.points; ++n) {
        unsigned char rec[15];
        const auto p = m.point(n);
        std::memcpy(rec, p.data(), 12);
        rec[12] = m.colours[n].r;
        rec[13] = m.colours[n].g;
        rec[14] = m.colours[n].b;
        std::fwrite(rec, 1, sizeof rec, f);
    }
    m.each_triangle([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        unsigned char rec[13];
        rec[0] = 3;
        const std::uint32_t v[3] = {a, b, c};
        std::memcpy(rec + 1, v, 12);
        std::fwrite(rec, 1, sizeof rec, f);
    });
    return std::ferror(f) ? file_error_text(errno ? errno : EIO) : std::string();
}

}  // namespace fourd
