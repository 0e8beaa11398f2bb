#include "io/terminal/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "io/safe/interrupt.hpp"
#include "io/terminal/prompt_line.hpp"

namespace fourd {

std::string progress_text(int z, int gr) {
    const long done = z + 1L;
    const long percent = gr > 0 ? done * 100 / gr : 100;  // 100 only when the last is done
    return "Schicht " + std::to_string(done) + " von " + std::to_string(gr) + " (" +
           std::to_string(percent) + " %)";
}

std::string frames_text(int done, int total, double seconds_left) {
    std::string text = "Bild " + std::to_string(done) + " von " + std::to_string(total);
    if (!(seconds_left >= 0)) return text;
    const long s = static_cast<long>(std::ceil(std::min(seconds_left, 1e9)));
    text += " (noch ";
    if (s >= 3600) {
        text += std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
    } else if (s >= 60) {
        text += std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    } else {
        text += std::to_string(s) + " s";
    }
    return text + ")";
}

progress_line::progress_line(int fd, std::optional<bool> after_prompt, clock::time_point start)
    : fd_(fd), terminal_(isatty(fd) == 1), after_prompt_(after_prompt), last_(start) {}

void progress_line::slice_done(int z, int gr, clock::time_point now) {
    if (!terminal_ || now - last_ < interval) return;
    show(progress_text(z, gr), now);
}

void progress_line::show(const std::string& text, clock::time_point now) {
    if (!terminal_ || now - last_ < interval) return;
    last_ = now;
    const bool below = after_prompt_ ? *after_prompt_ : *line_break_before(fd_) != '\0';
    std::string line = below ? "\n\r" : "\r";
    after_prompt_ = false;
    const std::size_t start = line.size();
    line += text;
    const std::size_t width = line.size() - start;
    if (width < width_) line.append(width_ - width, ' ');  // covers a longer line before
    put(line);
    width_ = std::max(width_, width);
    erase_on_interrupt(fd_, width_);  // a signal now blanks the line as erase would
}

void progress_line::erase() {
    if (width_ == 0) return;
    std::string blank(width_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    erase_on_interrupt(fd_, 0);
    put(blank);
    width_ = 0;
}

void progress_line::put(const std::string& text) {
    // A line that cannot be written is simply not shown.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace fourd
