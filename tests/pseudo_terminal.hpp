// A pseudo-terminal for the tests that look at what the program shows on a terminal. A
// container or chroot without /dev/pts has none: those tests are then skipped, saying why,
// rather than failing or waiting for a program that never started.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace fourd::testing {

// Why no pseudo-terminal can be opened here, as a test's reason to skip; empty when one can.
inline std::string no_pseudo_terminal() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return std::string("no pseudo-terminal to stand for the user's terminal (openpty: ") +
               std::strerror(errno) + "; is /dev/pts mounted?)";
    close(master);
    close(slave);
    return {};
}

}  // namespace fourd::testing

// Skips the test where no pseudo-terminal can be opened.
#define FOURD_NEEDS_TERMINAL()                                                               \
    if (const std::string fourd_no_pty = ::fourd::testing::no_pseudo_terminal();             \
        !fourd_no_pty.empty())                                                               \
    GTEST_SKIP() << fourd_no_pty
