#include "io/terminal/progress.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pseudo_terminal.hpp"

namespace fourd {
namespace {

using namespace std::chrono_literals;

TEST(Progress, Text) {
    struct text_case {
        int z, gr;
        const char* expected;
    };
    const text_case cases[] = {
        {0, 100, "Schicht 1 von 100 (1 %)"},
        {99, 100, "Schicht 100 von 100 (100 %)"},
        {1, 3, "Schicht 2 von 3 (66 %)"},  // rounded down: 100 % only at the end
        {32765, 32767, "Schicht 32766 von 32767 (99 %)"},
        {32766, 32767, "Schicht 32767 von 32767 (100 %)"},
        {0, 1, "Schicht 1 von 1 (100 %)"},
    };
    for (const auto& c : cases) EXPECT_EQ(progress_text(c.z, c.gr), c.expected);
}

TEST(Progress, FramesText) {
    const struct {
        int done, total;
        double left;
        const char* expected;
    } cases[] = {
        {0, 240, -1, "Bild 0 von 240"},  // no pace yet
        {12, 240, 2.01, "Bild 12 von 240 (noch 3 s)"},  // rounded up
        {12, 240, 3, "Bild 12 von 240 (noch 3 s)"},
        {239, 240, 0.001, "Bild 239 von 240 (noch 1 s)"},
        {240, 240, 0, "Bild 240 von 240 (noch 0 s)"},
        {1, 900, 59.5, "Bild 1 von 900 (noch 1 min 0 s)"},
        {2, 900, 250, "Bild 2 von 900 (noch 4 min 10 s)"},
        {2, 100000, 7384, "Bild 2 von 100000 (noch 2 h 3 min)"},
        {1, 100000, 1e30, "Bild 1 von 100000 (noch 277777 h 46 min)"},
    };
    for (const auto& c : cases) EXPECT_EQ(frames_text(c.done, c.total, c.left), c.expected);
}

// What arrives on fd: waits long for the expected length, then briefly for anything more.
std::string drain(int fd, std::size_t expected = 0) {
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, got.size() < expected ? 10'000 : 20) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// A terminal of our own, so that the line is shown.
struct pty_pair {
    int master = -1, slave = -1;
    pty_pair() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~pty_pair() {
        close(master);
        close(slave);
    }
};

TEST(Progress, RewritesOneLineOnATerminalAtMostFourTimesASecond) {
    FOURD_NEEDS_TERMINAL();
    pty_pair t;
    const auto t0 = progress_line::clock::time_point{};
    {
        progress_line line(t.slave, false, t0);
        for (int z = 0; z < 10; ++z) line.slice_done(z, 10, t0 + z * 100ms);
        line.erase();
        const std::string expected =
            "\rSchicht 4 von 10 (40 %)\rSchicht 7 von 10 (70 %)\rSchicht 10 von 10 (100 %)"
            "\r                         \r";
        EXPECT_EQ(drain(t.master, expected.size()), expected);
        line.erase();  // nothing left to erase
    }
    EXPECT_EQ(drain(t.master), "");
}

TEST(Progress, StartsBelowAnOpenPromptAndIsErasedWhenTheDrawingEndsEarly) {
    FOURD_NEEDS_TERMINAL();
    pty_pair t;
    const auto t0 = progress_line::clock::time_point{};
    // Entries from a pipe: the last prompt's line is ended first, not overwritten.
    { progress_line(t.slave, true, t0).slice_done(41, 350, t0 + 1s); }
    const std::string expected = "\r\n\rSchicht 42 von 350 (12 %)\r                         \r";
    EXPECT_EQ(drain(t.master, expected.size()), expected);
}

TEST(Progress, NothingWhenNotATerminal) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const auto t0 = progress_line::clock::time_point{};
    {
        progress_line line(p[1], false, t0);
        for (int z = 0; z < 10; ++z) line.slice_done(z, 10, t0 + z * 1s);
    }
    close(p[1]);
    EXPECT_EQ(drain(p[0]), "");
    close(p[0]);
}

}  // namespace
}  // namespace fourd
