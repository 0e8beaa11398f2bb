#include "ui/window/no_window.hpp"

#include <unistd.h>

#include <iostream>

#include "io/terminal/prompt_line.hpp"

namespace fourd {
namespace {

bool told = false;  // on the main thread only

void tell(const std::string& why, std::string_view hint) {
    std::cerr << "4d: " << why << "\n4d: " << hint << "\n" << std::flush;
    told = true;
}

}  // namespace

void warn_no_window(const std::string& why, std::string_view hint) {
    if (!told && isatty(STDERR_FILENO) == 1) tell(why, hint);
}

int end_without_window(const std::string& why, std::string_view hint) {
    // The line starts with a line end of its own: it ends the last prompt's line.
    (void)line_break_before(STDOUT_FILENO);
    std::cout << "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n" << std::flush;
    if (!told) tell(why, hint);
    return 255;
}

}  // namespace fourd
