// The mesh as Wavefront OBJ, the text format every program reads: the view's text in a
// comment, the vertices, the triangles (indices from 1). Numbers are written with
// std::to_chars, shortest exact form, several times faster than printf.
#include <cerrno>
#include <charconv>

#include "files/target.hpp"
#include "files/body_mesh.hpp"

namespace fourd {

std::string write_obj(std::FILE* f, const body_mesh& m, const std::string& note) {
    std::string line = note;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(f, "# 4d-Ansicht %s\no body\n", line.c_str());
    char buf[128];
    for (std::size_t n = 0; n < m.points; ++n) {
        const auto p = m.point(n);
        char* at = buf;
        *at++ = 'v';
        for (const float x : p) {
            *at++ = ' ';
            at = std::to_chars(at, buf + sizeof buf, x).ptr;
        }
        *at++ = '\n';
        std::fwrite(buf, 1, static_cast<std::size_t>(at - buf), f);
    }
    m.each_triangle([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        char* at = buf;
        *at++ = 'f';
        for (const std::uint32_t v : {a, b, c}) {
            *at++ = ' ';
            at = std::to_chars(at, buf + sizeof buf, v + 1).ptr;
        }
        *at++ = '\n';
        std::fwrite(buf, 1, static_cast<std::size_t>(at - buf), f);
    });
    return std::ferror(f) ? file_error_text(errno ? errno : EIO) : std::string();
}

}  // namespace fourd
