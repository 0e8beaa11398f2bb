// The progress line on a terminal while the picture is drawn into a file, or the frames of
// an animation are made: one line, rewritten in place, gone when the work is done or the run
// is interrupted.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace fourd {

// The line after slice z (counted from 0) of gr, e.g. "Schicht 12 von 100 (12 %)".
std::string progress_text(int z, int gr);

// The line after done of total frames, with the time left when it is known (seconds_left
// >= 0), rounded up, e.g. "Bild 12 von 240 (noch 3 s)", "Bild 2 von 900 (noch 4 min 10 s)".
std::string frames_text(int done, int total, double seconds_left = -1);

class progress_line {
public:
    using clock = std::chrono::steady_clock;
    // How often the line may change at most.
    static constexpr clock::duration interval = std::chrono::milliseconds(250);

    // Writes to fd, and only when fd is a terminal. The first line comes one interval
    // after start, so that a quick picture shows none; it first ends the dialog's last
    // prompt's line, which would otherwise be overwritten: when after_prompt says so, or,
    // without it, when the prompt still holds the line (io/terminal/prompt_line.hpp).
    explicit progress_line(int fd, std::optional<bool> after_prompt = std::nullopt,
                           clock::time_point start = clock::now());
    ~progress_line() { erase(); }
    progress_line(const progress_line&) = delete;
    progress_line& operator=(const progress_line&) = delete;

    void slice_done(int z, int gr, clock::time_point now = clock::now());
    // Shows text, at most once an interval.
    void show(const std::string& text, clock::time_point now = clock::now());
    // Blanks the line, if one is shown, and puts the cursor back at its start.
    void erase();

private:
    void put(const std::string& text);

    int fd_;
    bool terminal_;
    std::optional<bool> after_prompt_;  // until the first line is shown
    clock::time_point last_;
    std::size_t width_ = 0;  // of the line shown, 0 when none is
};

}  // namespace fourd
