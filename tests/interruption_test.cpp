// A run interrupted by a signal: it ends at once with 128 + the signal's number, however
// long the picture would still take, leaves no file and blanks its progress line. (An
// older picture kept through an interruption: the failed runs in cli_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "run_program.hpp"
#include "scratch_dir.hpp"
#include "texts.hpp"

namespace fourd {
namespace {

using namespace std::chrono_literals;
using testing::run_options;
using testing::run_result;
using testing::running_program;
using testing::scratch_dir;

const std::string& dialog = testing::texts::dialog;

// Waits until the program has asked for all entries and `ready` holds, gives the
// computation a moment, checks that it still runs and sends the signal.
void interrupt_when(running_program& p, int sig,
                    const std::function<bool(const run_result&)>& ready) {
    ASSERT_TRUE(p.wait_until([&](const run_result& r) { return r.out == dialog && ready(r); },
                             30s))
        << p.result().err;
    std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(p.wait(0ms)) << "ended before the signal: " << p.result().err;
    EXPECT_TRUE(p.stop(sig, 10s)) << "still running after " << strsignal(sig);
}

TEST(Interruption, EachSignalEndsAHugePictureAtOnceAndLeavesNothing) {
    // 32767 voxels per edge would run for days; at a = b = 0 no orbit escapes, so even the
    // first slice takes hours: only a prompt reaction to the signal ends the run in time.
    const std::string huge = "0 0 0 0 0 1 1 1 30000 1 32767\n";
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        scratch_dir dir;
        running_program p(FOURD_PROGRAM, {"--png", dir / "bild.png"}, huge);
        interrupt_when(p, sig, [](const run_result&) { return true; });
        const run_result r = p.result();
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_EQ(r.out, dialog);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(Interruption, SignalWhileDrawingToAWindow) {
    // Without a display, SDL's dummy driver gives a window nobody sees.
    run_options o;
    o.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    running_program p(FOURD_PROGRAM, {}, "0 0 0 0 0 1 1 1 30000 1 32767\n", o);
    p.wait_until([](const run_result& r) { return r.out == dialog; }, 30s);
    std::this_thread::sleep_for(200ms);
    if (p.wait(0ms) && p.result().status == 255) GTEST_SKIP() << "no window: " << p.result().err;
    interrupt_when(p, SIGTERM, [](const run_result&) { return true; });
    EXPECT_EQ(p.result().status, 128 + SIGTERM) << p.result().err;
}

TEST(Interruption, TheProgressLineIsBlankedOnATerminal) {
    FOURD_NEEDS_TERMINAL();
    // Every voxel runs to the iteration limit, slice after slice: the plain walk shows
    // its progress within a second and takes minutes for the whole picture.
    const std::string slow = "0 0 0 0 0 1 1 1 15 15 1000\n";
    scratch_dir dir;
    run_options o;
    o.terminal = true;
    running_program p(FOURD_PROGRAM, {"--reference", "--png", dir / "bild.png"}, slow, o);
    interrupt_when(p, SIGINT, [](const run_result& r) { return r.err.find("Schicht") != r.err.npos; });
    const run_result r = p.result();
    EXPECT_EQ(r.status, 128 + SIGINT);
    // The last line shown, then as many blanks as the longest line, between carriage returns.
    const auto last = r.err.rfind("\rSchicht");
    ASSERT_NE(last, std::string::npos) << r.err;
    const auto end = r.err.find('\r', last + 1);
    ASSERT_NE(end, std::string::npos) << "the line was not blanked: " << r.err.substr(last + 1);
    const std::string shown = r.err.substr(last + 1, end - last - 1);
    const std::string blanked = r.err.substr(end);
    std::string blank(std::max(blanked.size(), shown.size() + 2), ' ');
    blank.front() = blank.back() = '\r';
    EXPECT_EQ(blanked, blank) << shown;
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace fourd
