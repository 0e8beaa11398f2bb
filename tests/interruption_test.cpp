// A picture run that does not end with a picture: interrupted by a signal, or unable to
// write its file. Either way it ends at once with its status, removes the file it was
// writing and leaves an older picture under the same name as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run_program.hpp"
#include "scratch_dir.hpp"

namespace fourd {
namespace {

using testing::run_options;
using testing::run_program;
using testing::run_result;
using testing::scratch_dir;

// At a = b = 0 no orbit escapes: with this limit and resolution a single slice takes hours,
// so only a prompt reaction to the signal ends the run in time.
const std::string slow = "0 0 0 0 0 1 1 1 30000 1 32767\n";
const std::string tiny = "0 0 0 0 1 1 1 1 2 1 2\n";
const std::string old_picture = "an older picture\n";

// Runs the program on input; once it has asked for all entries and `ready` holds, waits a
// moment so that the computation is under way, then sends sig. sent tells whether it did.
run_result interrupt(const std::vector<std::string>& args, const std::string& input, int sig,
                     const std::function<bool()>& ready, bool& sent,
                     std::vector<std::string> env = {}) {
    run_options o;
    o.env = std::move(env);
    o.deadline = std::chrono::seconds(30);
    std::chrono::steady_clock::time_point seen{};
    sent = false;
    o.watch = [&](pid_t pid, const run_result& r) {
        if (sent || r.out.find("Aufloesung") == std::string::npos || !ready()) return;
        if (seen == std::chrono::steady_clock::time_point{}) seen = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - seen < std::chrono::milliseconds(200)) return;
        kill(pid, sig);
        sent = true;
    };
    return run_program(FOURD_PROGRAM, args, input, o);
}

TEST(Interruption, SignalWhileDrawingToAFile) {
    struct signal_case {
        int sig;
        bool existing;  // an older picture is already there
    };
    for (const signal_case c : {signal_case{SIGINT, false}, {SIGTERM, true}, {SIGHUP, true}}) {
        SCOPED_TRACE(strsignal(c.sig));
        scratch_dir dir;
        if (c.existing) dir.write("bild.png", old_picture);
        // The file being written sits beside the picture until it is complete.
        auto writing = [&] { return dir.names().size() == (c.existing ? 2u : 1u); };
        bool sent = false;
        const run_result r = interrupt({"--png", dir / "bild.png"}, slow, c.sig, writing, sent);
        EXPECT_TRUE(sent);
        EXPECT_EQ(r.status, 128 + c.sig) << r.err;
        if (c.existing) {
            EXPECT_EQ(dir.names(), std::set<std::string>{"bild.png"});
            EXPECT_EQ(dir.read("bild.png"), old_picture);
        } else {
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

TEST(Interruption, SignalWhileDrawingToAWindow) {
    // Without a display, SDL's dummy driver gives a window nobody sees.
    bool sent = false;
    const run_result r = interrupt({}, slow, SIGTERM, [] { return true; }, sent,
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    if (!sent && r.status == 255) GTEST_SKIP() << "no window: " << r.err;
    EXPECT_TRUE(sent);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
}

TEST(Interruption, PictureThatCannotBeWritten) {
    // A file size limit smaller than any picture: a write fails with EFBIG, for the tiny
    // picture when it is flushed, for the larger one (12 kB) already within libpng.
    struct write_case {
        std::string input;
        bool existing;  // an older picture is already there
    };
    const write_case cases[] = {{tiny, false}, {"-1.5 -1.5 -1.5 0 3 1 1 1 4 3 120\n", true}};
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.input);
        scratch_dir dir;
        if (c.existing) dir.write("bild.png", old_picture);
        run_options o;
        o.file_size_limit = 64;
        const run_result r = run_program(FOURD_PROGRAM, {"--png", dir / "bild.png"}, c.input, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("4d: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(dir / "bild.png"), std::string::npos) << r.err;
        if (c.existing) {
            EXPECT_EQ(dir.names(), std::set<std::string>{"bild.png"});
            EXPECT_EQ(dir.read("bild.png"), old_picture);
        } else {
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

}  // namespace
}  // namespace fourd
