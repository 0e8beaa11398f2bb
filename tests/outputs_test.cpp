// Every output the command line offers, for one picture and for an animation, classic and
// lit alike: a run either writes every file it names (status 0, after the dialog) or is
// refused before the dialog (status 2, one line, nothing read, nothing written).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "scratch_dir.hpp"
#include "texts.hpp"

namespace fourd {
namespace {

using namespace std::chrono_literals;
using testing::run_options;
using testing::run_program;
using testing::run_result;
using testing::scratch_dir;
namespace texts = testing::texts;

const std::string program = FOURD_PROGRAM;
const std::string typed = "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 16\n";

// What a run is to do: write these files (names in the run's folder), or be refused with a
// line that holds each of these words.
struct outcome {
    std::set<std::string> files;
    std::vector<std::string> refused;
};
outcome writes(std::set<std::string> files) { return {std::move(files), {}}; }
outcome refused(std::vector<std::string> words) { return {{}, std::move(words)}; }

// "@" at the start of an argument stands for the run's folder.
std::vector<std::string> in_folder(const scratch_dir& dir, std::vector<std::string> args) {
    for (std::string& a : args)
        if (a.starts_with("@")) a = dir / a.substr(1);
    return args;
}

void expect_outcome(const std::vector<std::string>& args, const outcome& want, const std::string& what) {
    SCOPED_TRACE(what);
    scratch_dir dir;
    run_options o;
    o.deadline = 60s;
    const run_result r = run_program(program, in_folder(dir, args), typed, o);
    if (want.refused.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, texts::dialog);
        EXPECT_EQ(dir.names(), want.files);
        for (const std::string& name : dir.names())
            EXPECT_GT(std::filesystem::file_size(dir / name), 0u) << name;
        return;
    }
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "") << "the dialog was started";
    EXPECT_TRUE(dir.names().empty());
    EXPECT_TRUE(r.err.starts_with("4d: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    for (const std::string& word : want.refused) EXPECT_NE(r.err.find(word), std::string::npos) << word << ": " << r.err;
}

TEST(Outputs, EveryOutputForAPictureAndAnAnimationClassicAndLit) {
    const std::set<std::string> both = {"p-0.png", "p-1.png"};
    const struct {
        std::vector<std::string> options;
        outcome still, animation;  // still: "%d" in a name is kept as it is
    } cases[] = {
        {{"--png", "@p-%d.png"}, writes({"p-%d.png"}), writes(both)},
        {{"--gif", "@f.gif"}, refused({"--gif", "--frames"}), writes({"f.gif"})},
        {{"--volume", "@k-%d.vdb"}, writes({"k-%d.vdb"}), writes({"k-0.vdb", "k-1.vdb"})},
        {{"--volume", "@k-%d.vti"}, writes({"k-%d.vti"}), writes({"k-0.vti", "k-1.vti"})},
        {{"--volume", "@k-%d.nrrd"}, writes({"k-%d.nrrd"}), writes({"k-0.nrrd", "k-1.nrrd"})},
        {{"--mesh", "@k-%d.stl"}, writes({"k-%d.stl"}), writes({"k-0.stl", "k-1.stl"})},
        {{"--mesh", "@k-%d.ply"}, writes({"k-%d.ply"}), writes({"k-0.ply", "k-1.ply"})},
        {{"--mesh", "@k-%d.obj"}, writes({"k-%d.obj"}), writes({"k-0.obj", "k-1.obj"})},
        {{"--mesh", "@k-%d.glb"}, writes({"k-%d.glb"}), writes({"k-0.glb", "k-1.glb"})},
        {{"--png", "@p-%d.png", "--volume", "@k-%d.vdb", "--mesh", "@k-%d.obj"},
         writes({"p-%d.png", "k-%d.vdb", "k-%d.obj"}),
         writes({"p-0.png", "p-1.png", "k-0.vdb", "k-1.vdb", "k-0.obj", "k-1.obj"})},
        {{"--frame-range", "1:1", "--png", "@p-%d.png", "--mesh", "@k-%d.stl"}, refused({"--frame-range", "--frames"}),
         writes({"p-1.png", "k-1.stl"})},
        {{"--frame-range", "task=0/2", "--volume", "@k-%d.nrrd"}, refused({"--frame-range", "--frames"}),
         writes({"k-0.nrrd"})},
        {{"--frame-range", "task=1/2", "--png", "@p-%d.png"}, refused({"--frame-range", "--frames"}),
         writes({"p-1.png"})},
        {{"--missing", "--png", "@p-%d.png"}, refused({"--missing", "--frames"}), writes(both)},
        {{"--missing", "--png", "@p-%d.png", "--volume", "@k-%d.vti"}, refused({"--missing", "--frames"}),
         refused({"--missing", "--volume"})},
        {{"--missing", "--png", "@p-%d.png", "--mesh", "@k-%d.glb"}, refused({"--missing", "--frames"}),
         refused({"--missing", "--mesh"})},
        {{"--missing", "--gif", "@f.gif"}, refused({"--missing", "--frames"}), refused({"--missing", "--png"})},
        {{"--gif", "@f.gif", "--volume", "@k-%d.vdb"}, refused({"--gif", "--frames"}), refused({"--gif", "--volume"})},
        {{"--gif", "@f.gif", "--png", "@p-%d.png"}, refused({"--gif", "--frames"}), refused({"--gif", "--png"})},
    };
    const struct {
        const char* name;
        std::vector<std::string> still, animation;
    } kinds[] = {
        {"classic", {"--size", "40x30"}, {"--size", "40x30", "--frames", "2", "--sweep", "w=0:0.2"}},
        {"lit", {"--size", "40x30", "--lit"}, {"--size", "40x30", "--frames", "2", "--sweep", "yaw=0:90"}},
    };
    for (const auto& kind : kinds)
        for (const auto& c : cases) {
            std::string what = std::string(kind.name) + ":";
            for (const std::string& o : c.options) what += " " + o;
            std::vector<std::string> still = kind.still, animation = kind.animation;
            still.insert(still.end(), c.options.begin(), c.options.end());
            animation.insert(animation.end(), c.options.begin(), c.options.end());
            expect_outcome(still, c.still, what + " (one picture)");
            expect_outcome(animation, c.animation, what + " (animation)");
        }
}

// Lit frames cannot go to the window: refused before the dialog, like any other
// combination that cannot work.
TEST(Outputs, LitFramesInTheWindowAreRefusedBeforeTheDialog) {
    for (const std::vector<std::string>& lit : {std::vector<std::string>{"--sweep", "yaw=0:90"},
                                                std::vector<std::string>{"--lit", "--sweep", "w=0:0.2"}}) {
        std::vector<std::string> args = {"--size", "40x30", "--frames", "2"};
        args.insert(args.end(), lit.begin(), lit.end());
        expect_outcome(args, refused({"Fenster", "--png", "--gif"}), lit[0]);
    }
}

}  // namespace
}  // namespace fourd
