// The interrupt handler's table of temporary files, in a child process of the test's own
// that is ended by a signal: every file still entered is removed, files released stay,
// also while several threads make, rename and release files as fast as they can.
#include "io/safe/interrupt.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.hpp"

namespace fourd {
namespace {

using namespace std::chrono_literals;

// Runs body in a child process that has the handlers; signals it once the child has
// written a byte to the pipe and `after` has passed; returns the child's exit status.
template <class Body>
int ended_by(int sig, std::chrono::milliseconds after, Body body) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        end_on_interrupt();
        body(ready[1]);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    std::this_thread::sleep_for(after);
    if (started) kill(child, sig);
    int status = 0;
    waitpid(child, &status, 0);
    if (!started) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(InterruptTable, EveryFileStillEnteredIsRemoved) {
    testing::scratch_dir dir;
    const int status = ended_by(SIGTERM, 0ms, [&](int ready) {
        std::vector<temp_file> made;
        for (int i = 0; i < 5; ++i) {
            std::string path = dir / (".bild-" + std::to_string(i) + ".png.XXXXXX");
            made.push_back(make_temp_file(path));
            if (made.back().fd < 0) _exit(90);
            if (i == 1) {  // finished: renamed and released
                if (std::rename(path.c_str(), (dir / "bild-1.png").c_str()) != 0) _exit(91);
                release_temp_file(made.back().place);
            }
            if (i == 3) {  // removed by its writer and released
                unlink(path.c_str());
                release_temp_file(made.back().place);
            }
        }
        // The table is full after temp_files_most files.
        std::vector<temp_file> more;
        for (int i = 0; i < temp_files_most; ++i) {
            std::string path = dir / ".mehr.XXXXXX";
            more.push_back(make_temp_file(path));
        }
        if (more.back().fd >= 0 || errno != EMFILE) _exit(92);
        if (more[temp_files_most - 4].fd < 0) _exit(93);  // 2 released places taken again
        if (write(ready, "x", 1) != 1) _exit(94);
    });
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(dir.names(), std::set<std::string>{"bild-1.png"});
}

TEST(InterruptTable, NoFileIsLeftWhileThreadsMakeThemAllTheTime) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        testing::scratch_dir dir;
        const int status = ended_by(round % 2 ? SIGINT : SIGHUP, std::chrono::milliseconds(5 + round),
                                    [&](int ready) {
            for (int t = 0; t < 4; ++t)
                std::thread([&dir, t] {
                    for (int n = 0;; ++n) {
                        std::string path = dir / ".f.XXXXXX";
                        const temp_file f = make_temp_file(path);
                        if (f.fd < 0) _exit(95);
                        close(f.fd);
                        const std::string final_name = dir / ("f-" + std::to_string(t) + "-" + std::to_string(n % 3));
                        std::rename(path.c_str(), final_name.c_str());
                        release_temp_file(f.place);
                    }
                }).detach();
            if (write(ready, "x", 1) != 1) _exit(94);
        });
        EXPECT_EQ(status, 128 + (round % 2 ? SIGINT : SIGHUP));
        for (const std::string& name : dir.names()) EXPECT_NE(name[0], '.') << name << " was left";
    }
}

}  // namespace
}  // namespace fourd
