#include "io/images/frame_complete.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>

#include "io/safe/open_to_read.hpp"
#include "io/read/view_file.hpp"
#include "core/view/view_text.hpp"

namespace fourd {
namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file begins with the PNG signature (view_from_file also reads a text file).
bool starts_as_png(const std::string& path) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto opened = open_to_read(path);
    if (!std::holds_alternative<int>(opened)) return false;
    const std::unique_ptr<std::FILE, file_closer> f(fdopen(std::get<int>(opened), "rb"));
    if (!f) close(std::get<int>(opened));
    unsigned char first[8] = {};
    return f && std::fread(first, 1, sizeof first, f.get()) == sizeof first &&
           std::memcmp(first, signature, sizeof first) == 0;
}

}  // namespace

bool png_frame_complete(const std::string& path, const view& v) {
    if (!starts_as_png(path)) return false;
    // The reader of --from decodes every row and checks every chunk to the end.
    const auto read = view_from_file(path);
    const auto* found = std::get_if<view>(&read);
    return found && text_of(*found) == text_of(v);
}

}  // namespace fourd
