// An animation played in the window, on a virtual X server of the test's own (Xvfb): it
// shows the frames the PNG files have, one after the other in a loop; Space pauses, the
// arrow keys step round the loop while paused, q and Escape end it. Without a desktop the
// graphics message.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "png_reader.hpp"
#include "run_program.hpp"
#include "scratch_dir.hpp"
#include "texts.hpp"
#include "x_display.hpp"

namespace fourd {
namespace {

using namespace std::chrono_literals;
using testing::picture;
using testing::run_program;
using testing::run_result;
using testing::running_program;
using clock = std::chrono::steady_clock;
namespace texts = testing::texts;

const std::string program = FOURD_PROGRAM;
const std::string small = "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 24\n";
const int frames = 6;
std::vector<std::string> animation(const std::string& fps) {
    return {"--frames", "6", "--sweep", "w=-1.2:1.2", "--size", "97x61", "--fps", fps};
}

// The frames as the PNG files have them: those of animation(), or of the arguments given
// (without --fps), numbered from first.
std::vector<picture> frame_pictures(std::vector<std::string> args = {}, int first = 0) {
    testing::scratch_dir dir;
    if (args.empty()) {
        args = animation("5");
        args.erase(args.end() - 2, args.end());  // --fps is for the window
    }
    args.insert(args.end(), {"--png", dir / "f-%d.png"});
    const run_result r = run_program(program, args, small);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<picture> all;
    for (int k = first; k < first + frames; ++k) {
        const auto png = testing::read_png(dir / ("f-" + std::to_string(k) + ".png"));
        picture p;
        if (png) {
            p.width = static_cast<int>(png->width);
            p.height = static_cast<int>(png->height);
            for (png_uint_32 y = 0; y < png->height; ++y)
                for (png_uint_32 x = 0; x < png->width; ++x) p.rgb.push_back(png->rgb(x, y));
        }
        all.push_back(p);
    }
    return all;
}

// The frame the window shows, or -1.
int shown_frame(Display* d, Window w, const std::vector<picture>& all) {
    const picture shot = testing::grab(d, w);
    for (int k = 0; k < frames; ++k)
        if (testing::shows(shot, all[static_cast<std::size_t>(k)])) return k;
    return -1;
}

// Waits until the window shows frame k; the frame it shows last otherwise.
int wait_for_frame(Display* d, Window w, const std::vector<picture>& all, int k) {
    const auto until = clock::now() + 20s;
    int now = -1;
    while ((now = shown_frame(d, w, all)) != k && clock::now() < until) std::this_thread::sleep_for(10ms);
    return now;
}

// Waits until the title says the window is paused (a key is handled a while after it is
// pressed when the machine is busy); whether it did.
bool wait_until_paused(Display* d, Window w) {
    const auto until = clock::now() + 20s;
    while (!testing::title_of(d, w).ends_with(" - angehalten") && clock::now() < until)
        std::this_thread::sleep_for(10ms);
    return testing::title_of(d, w).ends_with(" - angehalten");
}

TEST(Playback, WithoutADesktopTheGraphicsMessage) {
    const run_result r = run_program(program, animation("25"), small, testing::window_mode(""));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, texts::dialog + texts::no_screen);
    EXPECT_EQ(r.err.rfind(texts::no_window, 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(texts::frames_hint)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST(Playback, PlaysTheFramesInALoopPausesAndSteps) {
    FOURD_NEEDS_XVFB();
    const std::vector<picture> all = frame_pictures();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(frames));
    for (int a = 0; a < frames; ++a)
        for (int b = a + 1; b < frames; ++b)
            ASSERT_NE(all[static_cast<std::size_t>(a)].rgb, all[static_cast<std::size_t>(b)].rgb)
                << "frames " << a << " and " << b << " look alike: the steps would not show";

    for (const KeySym end : {XK_q, XK_Escape}) {
        SCOPED_TRACE(end == XK_q ? "q" : "Escape");
        testing::xvfb x("1024x768");
        Display* d = x.display();
        ASSERT_NE(d, nullptr);
        running_program p(program, animation("5"), small, testing::window_mode(x.name()));
        const Window w = testing::wait_for_window(d, p);
        ASSERT_NE(w, 0u);

        // It plays: the frames come in order, round the loop.
        int k = -1;
        const auto until = clock::now() + 20s;
        while ((k = shown_frame(d, w, all)) < 0 && clock::now() < until) std::this_thread::sleep_for(10ms);
        ASSERT_GE(k, 0) << "no frame shown; " << p.result().err;
        for (int i = 1; i <= frames; ++i) {
            const int next = (k + i) % frames;
            EXPECT_EQ(wait_for_frame(d, w, all, next), next) << "after frame " << k;
        }

        // Paused, it stays; the arrows step forward and back round the loop.
        testing::press(d, w, XK_space);
        ASSERT_TRUE(wait_until_paused(d, w)) << testing::title_of(d, w);
        const int paused = shown_frame(d, w, all);
        ASSERT_GE(paused, 0);
        std::this_thread::sleep_for(600ms);  // three frames' time at 5 a second
        EXPECT_EQ(shown_frame(d, w, all), paused) << "it did not pause";
        testing::press(d, w, XK_Right);
        EXPECT_EQ(wait_for_frame(d, w, all, (paused + 1) % frames), (paused + 1) % frames);
        testing::press(d, w, XK_Left);
        testing::press(d, w, XK_Left);
        const int back = (paused + frames - 1) % frames;
        EXPECT_EQ(wait_for_frame(d, w, all, back), back);
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(shown_frame(d, w, all), back) << "stepping went on playing";
        // Space again: it plays on from there.
        testing::press(d, w, XK_space);
        EXPECT_EQ(wait_for_frame(d, w, all, (back + 2) % frames), (back + 2) % frames);
        EXPECT_FALSE(p.wait(0ms)) << "ended by itself";

        testing::press(d, w, end);
        ASSERT_TRUE(p.wait(20s)) << "the key did not end the program";
        EXPECT_EQ(p.result().status, 0);
        EXPECT_EQ(p.result().out, texts::dialog);
        EXPECT_EQ(p.result().err, "");
    }
}

// The title names the frame shown, by its number in the run, and says when it is paused.
TEST(Playback, TheTitleNamesTheFrameAndSaysWhenPaused) {
    FOURD_NEEDS_XVFB();
    // Frames 4 ... 9 of 12: the title numbers them as the run does.
    const std::vector<std::string> run = {"--frames", "12", "--sweep", "w=-1.2:1.2", "--size",
                                          "97x61", "--frame-range", "4:9"};
    const std::vector<picture> all = frame_pictures(run, 4);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(frames));
    testing::xvfb x("1024x768");
    Display* d = x.display();
    ASSERT_NE(d, nullptr);
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--fps", "5"});
    running_program p(program, args, small, testing::window_mode(x.name()));
    const Window w = testing::wait_for_window(d, p);
    ASSERT_NE(w, 0u);
    const auto title = [&](int k, bool paused) {
        return texts::window_title + ": Bild " + std::to_string(k + 4) + " (4 bis 9)" +
               (paused ? " - angehalten" : "");
    };
    // The title once it has settled on what the window shows.
    const auto settled = [&](const std::string& want) {
        std::string now;
        for (const auto until = clock::now() + 20s;
             (now = testing::title_of(d, w)) != want && clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        return now;
    };

    int k = -1;
    for (const auto until = clock::now() + 20s; k < 0 && clock::now() < until;
         std::this_thread::sleep_for(10ms))
        k = shown_frame(d, w, all);
    ASSERT_GE(k, 0) << "no frame shown; " << p.result().err;
    const int next = (k + 2) % frames;
    ASSERT_EQ(wait_for_frame(d, w, all, next), next);
    const std::string playing = testing::title_of(d, w);
    EXPECT_TRUE(playing == title(next, false) || playing == title((next + 1) % frames, false))
        << playing;

    testing::press(d, w, XK_space);
    ASSERT_TRUE(wait_until_paused(d, w)) << testing::title_of(d, w);
    const int paused = shown_frame(d, w, all);
    ASSERT_GE(paused, 0);
    EXPECT_EQ(settled(title(paused, true)), title(paused, true));
    testing::press(d, w, XK_Left);
    const int back = (paused + frames - 1) % frames;
    ASSERT_EQ(wait_for_frame(d, w, all, back), back);
    EXPECT_EQ(settled(title(back, true)), title(back, true));
    testing::press(d, w, XK_space);
    const std::string going = settled(title((back + 1) % frames, false));
    EXPECT_TRUE(going == title(back, false) || going == title((back + 1) % frames, false)) << going;

    testing::press(d, w, XK_q);
    ASSERT_TRUE(p.wait(20s)) << "q did not end the program";
    EXPECT_EQ(p.result().status, 0);
}

}  // namespace
}  // namespace fourd
