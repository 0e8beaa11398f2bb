// The body's files from the command line: a picture drawn with them is the picture drawn
// without them; refusals before the dialog; no file left behind by a run that fails.
#include <gtest/gtest.h>

#include "body_files.hpp"
#include "texts.hpp"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fourd {
namespace {

using testing::body_views;
using testing::run_on_view;
using testing::scratch_dir;

// The picture of a run that also writes the body is, byte for byte, the picture of a run
// that only draws it, fast or by the reference walk.
TEST(BodyFiles, ThePictureIsTheSameWithTheBody) {
    for (const std::string& view : body_views)
        for (const bool reference : {false, true}) {
            scratch_dir dir;
            std::vector<std::string> extra;
            if (reference) extra.push_back("--reference");
            auto alone = extra, with = extra;
            alone.insert(alone.end(), {"--png", dir / "alone.png"});
            with.insert(with.end(), {"--png", dir / "with.png", "--volume", dir / "k.nrrd", "--mesh", dir / "k.stl"});
            const auto a = run_on_view(dir, view, alone), b = run_on_view(dir, view, with);
            ASSERT_EQ(a.status, 0) << a.err;
            ASSERT_EQ(b.status, 0) << b.err;
            EXPECT_EQ(b.err, "");
            const std::string png = dir.read("alone.png");
            EXPECT_GT(png.size(), 100u);
            EXPECT_TRUE(dir.read("with.png") == png) << view << (reference ? ", reference" : "");
            EXPECT_EQ(dir.names(), (std::set<std::string>{"alone.png", "ansicht.txt", "k.nrrd", "k.stl", "with.png"}));
        }
}

// Every extension gives a file of its kind: the first bytes of each format; also for a body
// with no solid voxel (outskin above inskin), which is told in one line.
TEST(BodyFiles, EachExtensionItsFormat) {
    const std::string empty = testing::text_with(body_views[0], {"inskin=12", "outskin=20"});
    for (const std::string& view : {body_views[0], empty}) {
        const std::pair<const char*, std::string> cases[] = {
            {"--volume k.vdb", " BDV"}, {"--volume k.VTI", "<?xml"}, {"--volume k.nrrd", "NRRD0004"},
            {"--mesh k.stl", "4d x="}, {"--mesh k.ply", "ply\n"}, {"--mesh k.obj", "# 4d-Ansicht"}, {"--mesh k.glb", "glTF"}};
        for (const auto& [option, start] : cases) {
            scratch_dir dir;
            const std::string o = option;
            const std::string name = o.substr(o.find(' ') + 1);
            const auto r = run_on_view(dir, view, {o.substr(0, o.find(' ')), dir / name});
            ASSERT_EQ(r.status, 0) << o << ": " << r.err;
            EXPECT_EQ(r.err, view == empty ? "4d: Der Koerper ist leer: kein Voxel erreicht den aeusseren Schwellwert.\n" : "") << o;
            EXPECT_EQ(dir.read(name).substr(0, start.size()), start) << o;
            EXPECT_EQ(dir.names(), (std::set<std::string>{name, "ansicht.txt"})) << o;
        }
    }
}

// Refused before the dialog, in one line with status 2, nothing written: an unknown
// extension, a folder that is missing, a file that is a folder; and a pattern is needed
// with --frames.
TEST(BodyFiles, RefusalsBeforeTheDialog) {
    scratch_dir dir;
    std::filesystem::create_directory(dir / "ordner.stl");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--volume", dir / "k.png"},
         "4d: Option --volume braucht eine Datei auf .vdb, .vti oder .nrrd, nicht \"" + dir / "k.png" + "\"." + testing::texts::options_hint},
        {{"--mesh", dir / "k.vdb"},
         "4d: Option --mesh braucht eine Datei auf .stl, .ply, .obj oder .glb, nicht \"" + dir / "k.vdb" + "\"." + testing::texts::options_hint},
        {{"--mesh", "stl"}, "4d: Option --mesh braucht eine Datei auf .stl, .ply, .obj oder .glb, nicht \"stl\"." + testing::texts::options_hint},
        {{"--volume", dir / "fehlt/k.vdb"},
         "4d: In die Datei " + dir / "fehlt/k.vdb" + " kann nicht geschrieben werden: der Ordner " + dir / "fehlt" + " fehlt.\n"},
        {{"--mesh", dir / "ordner.stl"}, "4d: In die Datei " + dir / "ordner.stl" + " kann nicht geschrieben werden: das ist ein Ordner.\n"},
        {{"--frames", "3", "--sweep", "w=0:1", "--mesh", dir / "k.stl"},
         "4d: Option --mesh braucht mit --frames ein Muster mit genau einer Bildnummer wie koerper-%04d.stl, nicht \"" +
             dir / "k.stl" + "\"." + testing::texts::options_hint},
    };
    for (const auto& [args, message] : cases) {
        const auto r = testing::run_program(FOURD_PROGRAM, args, "");
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();  // no dialog
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(dir.names(), std::set<std::string>{"ordner.stl"});
    }
}

// A body too large for the memory ends with one line and status 1, and nothing is left.
TEST(BodyFiles, TooLargeForTheMemory) {
#if FOURD_SANITIZED
    GTEST_SKIP() << "a memory limit cannot work under the sanitizers";
#endif
    scratch_dir dir;
    testing::run_options o;
    o.memory_limit = rlim_t{1} << 30;
    const auto r = run_on_view(dir, testing::text_with(body_views[0], {"gr=20000"}),
                               {"--volume", dir / "k.vdb", "--mesh", dir / "k.glb"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "4d: Nicht genug Speicher.\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"});
}

// Memory that runs out at any stage (counting, the grids, the level set, the mesh, the
// writing) ends the same way, whichever thread and library meet it: status 1, one line,
// nothing left. Limits from where nothing can start to where the run completes, on four
// threads (each thread's stack takes address space too).
TEST(BodyFiles, OutOfMemoryAtAnyStage) {
#if FOURD_SANITIZED
    GTEST_SKIP() << "a memory limit cannot work under the sanitizers";
#endif
    const std::string view = testing::text_with(body_views[0], {"gr=350"});
    const std::pair<std::string, rlim_t> cases[] = {{"k.vdb", 150}, {"k.vdb", 250}, {"k.vdb", 275}, {"k.vdb", 300},
                                                    {"k.vdb", 400}, {"k.glb", 200}, {"k.glb", 275}, {"k.glb", 325},
                                                    {"k.stl", 160}, {"k.stl", 250}};
    for (const auto& [name, mb] : cases) {
        SCOPED_TRACE(name + " within " + std::to_string(mb) + " MB");
        scratch_dir dir;
        testing::run_options o;
        o.memory_limit = mb << 20;
        const auto r = run_on_view(dir, view, {"--threads", "4", name == "k.vdb" ? "--volume" : "--mesh", dir / name}, o);
        if (r.status == 0) {
            EXPECT_EQ(dir.names(), (std::set<std::string>{"ansicht.txt", name}));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "4d: Nicht genug Speicher.\n");
        EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"});
    }
}

// The .vdb's memory follows the body's surface, as the meshes' does: at gr 500 on four
// threads both fit in an address space of 768 MB (the .vdb had taken 1 GB). The heap has
// one arena here: glibc's default reserves 64 MB of address space for each of the library
// threads' arenas, which would measure the processors rather than the body.
TEST(BodyFiles, TheVolumeInTheMemoryOfTheMesh) {
#if FOURD_SANITIZED
    GTEST_SKIP() << "a memory limit cannot work under the sanitizers";
#endif
    const std::string view = testing::text_with(body_views[0], {"gr=500"});
    for (const std::string name : {"k.vdb", "k.glb"}) {
        scratch_dir dir;
        testing::run_options o;
        o.memory_limit = rlim_t{768} << 20;
        o.env = {"MALLOC_ARENA_MAX=1"};
        const auto r = run_on_view(dir, view, {"--threads", "4", name == "k.vdb" ? "--volume" : "--mesh", dir / name}, o);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(dir.names(), (std::set<std::string>{"ansicht.txt", name}));
    }
}

// A negative resolution has no voxel: the body's files are refused with status 2 and
// nothing is made, from a view or a frame; the classic picture stays black.
TEST(BodyFiles, NoVoxelNoFiles) {
    const std::string view = testing::text_with(body_views[0], {"gr=-5"});
    const std::string refusal = "Die Dateien des Koerpers (--volume, --mesh) brauchen eine \"Aufloesung\" ueber 0, nicht ";
    for (const std::vector<std::string>& files : {std::vector<std::string>{"--volume", "k.nrrd"},
                                                  std::vector<std::string>{"--mesh", "k.stl"},
                                                  std::vector<std::string>{"--volume", "k.vdb", "--mesh", "k.glb"}}) {
        scratch_dir dir;
        std::vector<std::string> args;
        for (const std::string& a : files) args.push_back(a.starts_with("--") ? a : dir / a);
        const auto r = run_on_view(dir, view, args);
        EXPECT_EQ(r.status, 2) << files[1];
        EXPECT_EQ(r.err, "4d: " + dir / "ansicht.txt" + ": " + refusal + "-5.\n");
        EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"});
    }
    scratch_dir dir;
    const auto frames = run_on_view(dir, testing::text_with(body_views[0], {"gr=5"}),
                                    {"--frames", "2", "--sweep", "gr=5:-5", "--mesh", dir / "k-%d.ply"});
    EXPECT_EQ(frames.status, 2);
    EXPECT_EQ(frames.err, "4d: Bild 1: " + refusal + "-5.\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"});
    const auto picture = run_on_view(dir, view, {"--png", dir / "k.png"});
    EXPECT_EQ(picture.status, 0) << picture.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ansicht.txt", "k.png"}));
}

// A run of both files where one is beyond the file size limit says what became of the
// other one: written (a .nrrd, before the mesh), or not (a .vdb, after it).
TEST(BodyFiles, OneOfTwoFilesWritten) {
    const std::string view = testing::text_with(body_views[0], {"gr=100"});
    const std::pair<std::string, std::string> runs[] = {{"k.nrrd", "k.stl"}, {"k.vdb", "k.glb"}};
    for (const auto& [volume, mesh] : runs) {
        scratch_dir whole;
        ASSERT_EQ(run_on_view(whole, view, {"--volume", whole / volume, "--mesh", whole / mesh}).status, 0);
        const rlim_t v = whole.read(volume).size(), m = whole.read(mesh).size();
        ASSERT_LT(v, m);
        scratch_dir dir;
        testing::run_options o;
        o.file_size_limit = (v + m) / 2;
        const auto r = run_on_view(dir, view, {"--volume", dir / volume, "--mesh", dir / mesh}, o);
        const bool raw = volume.ends_with(".nrrd");
        EXPECT_EQ(r.status, 1) << volume;
        EXPECT_EQ(r.err, "4d: Die Datei " + dir / mesh + " konnte nicht geschrieben werden: die Datei wird zu gross; " +
                             dir / volume + (raw ? " ist geschrieben.\n" : " ist darum auch nicht geschrieben.\n"));
        std::set<std::string> left{"ansicht.txt"};
        if (raw) left.insert(volume);
        EXPECT_EQ(dir.names(), left);
    }
}

// A mesh beyond the file size limit (ulimit -f) is not written: status 1, one line, no file
// left, wherever the write fails. PLY and glTF fail in the file, in the side file that
// holds their triangles, or where the two are joined (the limits at a half and two thirds
// of their size), with a body deeper than a slab.
TEST(BodyFiles, BeyondTheFileSizeLimit) {
    const std::string view = testing::text_with(body_views[0], {"gr=100"});
    for (const std::string name : {"k.stl", "k.ply", "k.obj", "k.glb", "k.vdb", "k.vti", "k.nrrd"}) {
        const std::string option = name.ends_with(".vdb") || name.ends_with(".vti") || name.ends_with(".nrrd")
                                       ? "--volume"
                                       : "--mesh";
        scratch_dir whole;
        ASSERT_EQ(run_on_view(whole, view, {option, whole / name}).status, 0);
        const rlim_t size = whole.read(name).size();
        for (const rlim_t limit : {rlim_t{4096}, size / 2, size * 2 / 3}) {
            SCOPED_TRACE(name + " within " + std::to_string(limit) + " of " + std::to_string(size) + " bytes");
            scratch_dir dir;
            testing::run_options o;
            o.file_size_limit = limit;
            const auto r = run_on_view(dir, view, {option, dir / name}, o);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "4d: Die Datei " + dir / name + " konnte nicht geschrieben werden: die Datei wird zu gross.\n");
            EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"});
        }
    }
}

// A header written last, over the one at the file's start, that cannot be written (the
// seek there fails) fails the mesh: status 1, one line, no file left.
TEST(BodyFiles, AHeaderThatCannotBeWritten) {
#if FOURD_SANITIZED
    GTEST_SKIP() << "a preloaded library cannot come before the sanitizers' runtime";
#endif
    for (const std::string name : {"k.stl", "k.ply", "k.glb"}) {
        scratch_dir dir;
        testing::run_options o;
        o.env = {std::string("LD_PRELOAD=") + FOURD_FAILING_SEEK};
        const auto r = run_on_view(dir, body_views[0], {"--mesh", dir / name}, o);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err.rfind("4d: Die Datei " + dir / name + " konnte nicht geschrieben werden: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.names(), std::set<std::string>{"ansicht.txt"}) << name;
    }
}

}  // namespace
}  // namespace fourd

namespace fourd {
namespace {

// With --frames the patterns name one file per frame of --frame-range, and the frames'
// pictures are those of an animation without the bodies; the volumes differ from frame to
// frame as the view sweeps.
TEST(BodyFiles, FramesGiveOneBodyEach) {
    scratch_dir dir;
    const std::vector<std::string> sweep = {"--frames", "5", "--sweep", "w=0:0.6", "--frame-range", "1:3"};
    auto alone = sweep, with = sweep;
    alone.insert(alone.end(), {"--png", dir / "a-%d.png"});
    with.insert(with.end(), {"--png", dir / "b-%d.png", "--mesh", dir / "k-%02d.ply", "--volume", dir / "k-%d.nrrd"});
    const auto a = run_on_view(dir, body_views[0], alone), b = run_on_view(dir, body_views[0], with);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ansicht.txt", "a-1.png", "a-2.png", "a-3.png", "b-1.png", "b-2.png",
                                                  "b-3.png", "k-01.ply", "k-02.ply", "k-03.ply", "k-1.nrrd", "k-2.nrrd",
                                                  "k-3.nrrd"}));
    for (const char* k : {"1", "2", "3"})
        EXPECT_TRUE(dir.read(std::string("a-") + k + ".png") == dir.read(std::string("b-") + k + ".png")) << "frame " << k;
    EXPECT_NE(dir.read("k-1.nrrd"), dir.read("k-3.nrrd"));
    EXPECT_NE(dir.read("k-01.ply"), dir.read("k-03.ply"));
}

// A frame's file that cannot be written ends the run with status 1 and leaves no partial
// file; the frames before it stay.
TEST(BodyFiles, AFrameThatCannotBeWritten) {
    scratch_dir dir;
    std::filesystem::create_directory(dir / "k-2.stl");
    const auto r = run_on_view(dir, body_views[0], {"--frames", "4", "--sweep", "w=0:0.6", "--mesh", dir / "k-%d.stl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "4d: In die Datei " + dir / "k-2.stl" + " kann nicht geschrieben werden: das ist ein Ordner.\n");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ansicht.txt", "k-0.stl", "k-1.stl", "k-2.stl"}));
}

}  // namespace
}  // namespace fourd

namespace fourd {
namespace {

// A signal while the body is computed removes the files beside the targets (the .vti is
// being written all along): nothing is left.
TEST(BodyFiles, ASignalLeavesNothing) {
    // At a = b = 0 no orbit escapes: every voxel runs to 30000 passes, for hours.
    const std::string slow = "0 0 0 0 0 1 1 1 30000 1 4000\n";
    for (const int sig : {SIGINT, SIGTERM}) {
        scratch_dir dir;
        testing::running_program p(FOURD_PROGRAM, {"--volume", dir / "k.vti", "--mesh", dir / "k.stl"}, slow);
        ASSERT_TRUE(p.wait_until([&](const testing::run_result&) { return dir.names().size() == 2; },
                                 std::chrono::seconds(30)))
            << p.result().err;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_FALSE(p.wait(std::chrono::milliseconds(0))) << p.result().err;
        EXPECT_TRUE(p.stop(sig, std::chrono::seconds(10)));
        EXPECT_EQ(p.result().status, 128 + sig) << p.result().err;
        EXPECT_EQ(dir.names(), std::set<std::string>{});
    }
}

// PLY's and glTF's triangles wait in a second file beside the target, made with the first:
// a signal removes both.
TEST(BodyFiles, ASignalLeavesNoSideFile) {
    const std::string slow = "0 0 0 0 0 1 1 1 30000 1 4000\n";  // hours, as above
    for (const std::string name : {"k.ply", "k.glb"}) {
        scratch_dir dir;
        testing::running_program p(FOURD_PROGRAM, {"--mesh", dir / name}, slow);
        ASSERT_TRUE(p.wait_until([&](const testing::run_result&) { return dir.names().size() == 2; },
                                 std::chrono::seconds(30)))
            << p.result().err;
        for (const std::string& file : dir.names()) EXPECT_EQ(file.rfind("." + name + ".", 0), 0u) << file;
        EXPECT_TRUE(p.stop(SIGTERM, std::chrono::seconds(10)));
        EXPECT_EQ(p.result().status, 128 + SIGTERM) << p.result().err;
        EXPECT_EQ(dir.names(), std::set<std::string>{});
    }
}

// 4d hands the body's files to 4d-body beside it; a 4d without it says so in one line,
// status 2, before anything is read or written.
TEST(BodyFiles, WithoutTheBodyProgramOneLine) {
    scratch_dir dir;
    std::filesystem::copy_file(FOURD_PROGRAM, dir / "4d");
    const auto r = testing::run_program(dir / "4d", {"--mesh", dir / "k.stl"}, "", {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("4d: Die Dateien des Koerpers (--volume, --mesh) schreibt 4d-body"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"4d"}));
}

}  // namespace
}  // namespace fourd
