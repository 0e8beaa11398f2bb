#include "io/read/palette_file.hpp"

#include <unistd.h>

#include <cerrno>

#include "io/safe/open_to_read.hpp"
#include "io/safe/target.hpp"
#include "io/read/gpl_palette.hpp"

namespace fourd {

std::variant<std::vector<rgb8>, std::string> palette_from_file(const std::string& path) {
    const auto opened = open_to_read(path);
    if (const auto* why = std::get_if<std::string>(&opened)) return *why;
    const int fd = std::get<int>(opened);
    // One byte more than a palette may have: a larger file is refused unread.
    std::string text(palette_file_max + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            return file_error_text(err);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(got);
    return palette_of_gpl(text);
}

}  // namespace fourd
