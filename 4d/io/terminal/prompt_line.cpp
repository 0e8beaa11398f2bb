#include "io/terminal/prompt_line.hpp"

#include <unistd.h>

#include <atomic>

namespace fourd {
namespace {

std::atomic<bool> open_line{false};
std::atomic<bool> err_on_the_line{false};  // set before open_line, read after it

}  // namespace

void note_dialog_written() {
    note_dialog_written(isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1);
}

void note_dialog_written(bool in_terminal, bool out_terminal, bool err_terminal) {
    err_on_the_line.store(out_terminal && err_terminal);
    open_line.store(!(in_terminal && out_terminal));
}

const char* line_break_before(int fd) {
    if (fd == STDOUT_FILENO || (fd == STDERR_FILENO && err_on_the_line.load()))
        return open_line.exchange(false) ? "\n" : "";
    return "";
}

}  // namespace fourd
