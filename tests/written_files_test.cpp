// Every kind of file the program writes goes through the same safe write: a link to a file
// not yet there is written through and stays, a write beyond the file size limit ends the
// run with its line and leaves nothing behind.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "scratch_dir.hpp"
#include "texts.hpp"

namespace fourd {
namespace {

namespace fs = std::filesystem;
using testing::run_program;
using testing::run_result;
using testing::scratch_dir;

const std::string view =
    "x=-1.5 y=-1.5 z=-1.5 w=0 seite=3 orx=1 ory=1 orz=1 inskin=20 outskin=12 gr=30";

// One kind of output: its options with FILE for the file (or pattern) the run writes, and
// the name of that file (the first frame for a pattern).
struct output_kind {
    const char* what;
    std::vector<std::string> options;  // "FILE": the target
    std::string name;                  // as given, "%d" for a frame's number
    std::string written;               // the file the run makes of it
};

const output_kind kinds[] = {
    {"classic picture", {"--png", "FILE"}, "bild.png", "bild.png"},
    {"lit picture", {"--lit", "--png", "FILE"}, "bild.png", "bild.png"},
    {"GIF", {"--frames", "2", "--sweep", "w=0:0.5", "--gif", "FILE"}, "film.gif", "film.gif"},
    {"frames", {"--frames", "2", "--sweep", "w=0:0.5", "--png", "FILE"}, "f-%d.png", "f-0.png"},
    {"lit frames", {"--lit", "--frames", "2", "--sweep", "w=0:0.5", "--png", "FILE"}, "f-%d.png", "f-0.png"},
    {"volume", {"--volume", "FILE"}, "k.nrrd", "k.nrrd"},
    {"mesh", {"--mesh", "FILE"}, "k.ply", "k.ply"},
};

// Runs the program on the typical view (from a file of dir) with the kind's options,
// FILE replaced by target.
run_result run_kind(const scratch_dir& dir, const output_kind& k, const std::string& target,
                    const std::vector<std::string>& more = {}, testing::run_options o = {}) {
    dir.write("ansicht.txt", view + "\n");
    std::vector<std::string> args = {"--from", dir / "ansicht.txt"};
    for (const std::string& a : k.options) args.push_back(a == "FILE" ? target : a);
    args.insert(args.end(), more.begin(), more.end());
    o.deadline = std::chrono::seconds(60);
    return run_program(FOURD_PROGRAM, args, "", o);
}

// A link to a file not yet there names the file to make: the picture goes there and the
// link stays, for every kind of file; a link to a frame's name too.
TEST(WrittenFiles, ALinkToNoFileIsWrittenThroughAndStays) {
    for (const output_kind& k : kinds)
        for (const bool absolute : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (absolute ? ", absolute link" : ", relative link"));
            scratch_dir dir;
            fs::create_directory(dir / "ziel");
            const std::string link = dir / k.written;
            fs::create_symlink(absolute ? dir / ("ziel/" + k.written) : "ziel/" + k.written, link);
            const std::string given = k.name == k.written ? link : dir / k.name;
            const run_result r = run_kind(dir, k, given, {"--size", "97x61"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_TRUE(fs::is_regular_file(dir / ("ziel/" + k.written)));
            EXPECT_GT(fs::file_size(dir / ("ziel/" + k.written)), 100u);
            for (const std::string& name : dir.names()) EXPECT_NE(name[0], '.') << name;
            std::set<std::string> in_target;
            for (const auto& e : fs::directory_iterator(dir / "ziel")) in_target.insert(e.path().filename());
            EXPECT_EQ(in_target, std::set<std::string>{k.written});
        }
}

// A new file of every kind gets 0666 less the umask the program started with.
TEST(WrittenFiles, ANewFileGetsTheModeTheUmaskLeaves) {
    for (const mode_t mask : {mode_t{0}, mode_t{027}, mode_t{077}})
        for (const output_kind& k : kinds) {
            SCOPED_TRACE(std::string(k.what) + ", umask " + std::to_string(mask));
            scratch_dir dir;
            const mode_t before = umask(mask);  // the program inherits it
            const run_result r = run_kind(dir, k, dir / k.name, {"--size", "97x61"});
            umask(before);
            ASSERT_EQ(r.status, 0) << r.err;
            struct stat st{};
            ASSERT_EQ(stat((dir / k.written).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << (st.st_mode & 07777);
        }
}

// Links that never end are refused before anything is computed, and stay.
TEST(WrittenFiles, LinksInACircleAreRefused) {
    scratch_dir dir;
    fs::create_symlink("b.png", dir / "a.png");
    fs::create_symlink("a.png", dir / "b.png");
    const run_result r = run_kind(dir, kinds[0], dir / "a.png", {"--size", "97x61"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, testing::texts::cannot_write(dir / "a.png", "zu viele symbolische Verknuepfungen"));
    EXPECT_TRUE(fs::is_symlink(dir / "a.png"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.png", "ansicht.txt", "b.png"}));
}

// Beyond the file size limit (ulimit -f) every kind of file fails the same way, on one
// thread and on several: status 1, a line that says the file grows too large (for each
// frame that failed), and no file left, not even a temporary one.
TEST(WrittenFiles, BeyondTheFileSizeLimit) {
    for (const output_kind& k : kinds)
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string(k.what) + ", " + threads + " threads");
            scratch_dir dir;
            testing::run_options o;
            o.file_size_limit = 512;
            const run_result r = run_kind(dir, k, dir / k.name, {"--threads", threads, "--size", "400x300"}, o);
            EXPECT_EQ(r.status, 1);
            // Frames: a line for each frame that failed, which on several threads need not
            // be the first one.
            EXPECT_NE(r.err.find(dir / k.name.substr(0, k.name.find('%'))), std::string::npos) << r.err;
            std::istringstream lines(r.err);
            int count = 0;
            for (std::string line; std::getline(lines, line); ++count) {
                EXPECT_EQ(line.rfind("4d: ", 0), 0u) << line;
                EXPECT_NE(line.find(": " + testing::texts::too_large), std::string::npos) << line;
            }
            EXPECT_GE(count, 1);
            EXPECT_TRUE(r.err.ends_with("\n"));
            EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"});
        }
}

}  // namespace
}  // namespace fourd
