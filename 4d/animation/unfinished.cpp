/*
 * Keeps count of the finished frames of a run and words the command that makes the rest. completed
 * records each frame, and interrupted_line reads the count and the first gap from it, quoting the
 * command through shell_word.
 */
#include "animation/unfinished.hpp"

#include <string_view>

namespace fourd {

unfinished_frames::unfinished_frames(int first, int last)
    : first_(first), last_(last), complete_(static_cast<std::size_t>(last - first + 1), false) {}

// A frame outside the range or reported twice changes nothing. missing_ only moves forward: after
// frames 0, 1 and 3 it is 2, and frame 2 then takes it to 4.
void unfinished_frames::completed(int k) {
    if (k < first_ || k > last_ || complete_[static_cast<std::size_t>(k - first_)]) return;
    complete_[static_cast<std::size_t>(k - first_)] = true;
    ++done_;
    while (static_cast<std::size_t>(missing_) < complete_.size() &&
           complete_[static_cast<std::size_t>(missing_)])
        ++missing_;
}

std::string shell_word(const std::string& word) {
    constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,/:@%";
    if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) return word;
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added, and the quoting reopened.
    for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string interrupted_line(const std::vector<std::string>& command, const unfinished_frames& f,
                             int first, int last, bool from_dialog) {
    const int missing = f.first_missing();
    if (missing > last) return {};
    std::string line = "4d: Unterbrochen: ";
    line.append(std::to_string(f.done())).append(" von ").append(std::to_string(last - first + 1));
    line.append(" Bildern sind fertig. Den Rest macht");
    line.append(from_dialog ? ", mit denselben elf Werten:" : ":");
    for (std::size_t i = 0; i < command.size(); ++i) {
        const std::string& word = command[i];
        // Old ranges are dropped so that the one appended below is the only one; word 0 is the
        // program and stays.
        if (i > 0 && word == "--frame-range") {
            ++i;  // and its value
            continue;
        }
        if (i > 0 && word.starts_with("--frame-range=")) continue;
        line.append(" ").append(shell_word(word));
    }
    line.append(" --frame-range ").append(std::to_string(missing)).append(":");
    return line.append(std::to_string(last)).append("\n");
}

}  // namespace fourd
