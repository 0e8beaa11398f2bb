// The lit picture in the explorer's window, on a virtual X server with real key and mouse
// events (XTest): l switches between the classic and the lit picture, a drag with the left
// button turns the body, and the window then shows exactly the picture `4d --from` draws
// for the view that p prints.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rgb_png_reader.hpp"
#include "scratch_dir.hpp"
// Last: it brings Xlib, whose macros (None, Bool, Status, ...) would break other headers.
#include "x_display.hpp"

namespace fourd {
namespace {

using namespace std::chrono_literals;
using namespace fourd::testing;

const std::string program = FOURD_PROGRAM;

// On a desktop of 800 x 600 the window shows a canvas of 320 x 240 twice enlarged.
const std::string start_view =
    "x=-1.5 y=-1.5 z=-1.5 w=0 seite=3 orx=1 ory=1 orz=1 inskin=20 outskin=12 gr=50 "
    "set=minus axes=ar,ai,br precision=fix13 size=320x240";

std::size_t lines_in(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

picture rgb_picture_of(const std::string& path) {
    picture p;
    const auto png = read_rgb_png(path);
    if (png) {
        p.width = static_cast<int>(png->width);
        p.height = static_cast<int>(png->height);
        for (std::size_t i = 0; i + 2 < png->bytes.size(); i += static_cast<std::size_t>(png->channels))
            p.rgb.push_back(std::uint32_t{png->bytes[i]} << 16 | std::uint32_t{png->bytes[i + 1]} << 8 |
                            png->bytes[i + 2]);
    } else {
        p = read_picture(path);  // the classic picture, a palette PNG
    }
    return p;
}

TEST(LitWindow, LSwitchesTheLightAndADragTurnsTheBody) {
    FOURD_NEEDS_XVFB();
    xvfb x("800x600");
    ASSERT_TRUE(x.display());
    scratch_dir dir;
    dir.write("start.txt", start_view);
    running_program p(program, {"--from", dir / "start.txt"}, "", window_mode(x.name()));
    const Window w = wait_for_window(x.display(), p);
    ASSERT_TRUE(w);
    int files = 0;
    // The view p prints, and whether the window shows the picture --from draws for it.
    auto printed = [&] {
        const std::size_t before = lines_in(p.result().out);
        press(x.display(), w, XK_p);
        if (!p.wait_until([&](const run_result& r) { return lines_in(r.out) > before; }, 60s)) {
            ADD_FAILURE() << "p printed no view; " << p.result().err;
            return std::string();
        }
        std::string out = p.result().out;
        out.pop_back();
        return out.substr(out.rfind('\n') + 1);
    };
    auto shown = [&](const std::string& view) {
        const std::string name = "drawn" + std::to_string(++files);
        dir.write(name + ".txt", view + "\n");
        const run_result r =
            run_program(program, {"--from", dir / (name + ".txt"), "--png", dir / (name + ".png")}, "");
        EXPECT_EQ(r.status, 0) << r.err;
        return wait_until_shown(x.display(), w, rgb_picture_of(dir / (name + ".png")));
    };
    ASSERT_EQ(shown(start_view), "");

    press(x.display(), w, XK_l);
    const std::string lit = printed();
    EXPECT_EQ(lit, start_view + " turn=45,35.26 lens=ortho colour=count background=gradient");
    EXPECT_EQ(shown(lit), "");

    // A drag of 40 points to the right and 12 down, in steps, then the button released.
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(x.display(), w, DefaultRootWindow(x.display()), 300, 200, &rx, &ry, &child);
    XTestFakeMotionEvent(x.display(), -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(x.display(), 1, True, CurrentTime);
    for (int step = 1; step <= 4; ++step) {
        XTestFakeMotionEvent(x.display(), -1, rx + 10 * step, ry + 3 * step, CurrentTime);
        XSync(x.display(), False);
        std::this_thread::sleep_for(30ms);
    }
    XTestFakeButtonEvent(x.display(), 1, False, CurrentTime);
    XSync(x.display(), False);
    const std::string turned = printed();
    EXPECT_EQ(turned, start_view + " turn=55,38.26 lens=ortho colour=count background=gradient");
    // Once the pointer rests the picture is the whole one, four rays a pixel.
    EXPECT_EQ(shown(turned), "");

    // Back to the classic picture, and the light comes back turned as it was.
    press(x.display(), w, XK_l);
    EXPECT_EQ(printed(), start_view);
    EXPECT_EQ(shown(start_view), "");
    press(x.display(), w, XK_l);
    EXPECT_EQ(printed(), turned);
    EXPECT_EQ(shown(turned), "");
    press(x.display(), w, XK_q);
    EXPECT_TRUE(p.wait(30s));
    EXPECT_EQ(p.result().status, 0) << p.result().err;
}

}  // namespace
}  // namespace fourd
