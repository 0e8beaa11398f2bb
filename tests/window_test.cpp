// The program with its window: without a desktop, and on a virtual X server of the test's
// own (Xvfb), looked at through Xlib the way a person would look at it. Where Xvfb is not
// installed, the tests that need it are skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "png_reader.hpp"
#include "run_program.hpp"
#include "texts.hpp"

// Last: Xlib's macros (None, Bool, Status, ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fourd {
namespace {

using namespace std::chrono_literals;
using fourd::testing::run_options;
using fourd::testing::run_program;
using fourd::testing::run_result;
using fourd::testing::running_program;
using clock = std::chrono::steady_clock;

namespace texts = fourd::testing::texts;

const std::string program = FOURD_PROGRAM;
const std::string small_picture = "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 60\n";

// Colours as 0xRRGGBB.
struct picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

picture read_picture(const std::string& path) {
    picture p;
    const auto png = fourd::testing::read_png(path);
    if (!png) return p;
    p.width = static_cast<int>(png->width);
    p.height = static_cast<int>(png->height);
    for (png_uint_32 y = 0; y < png->height; ++y)
        for (png_uint_32 x = 0; x < png->width; ++x) p.rgb.push_back(png->rgb(x, y));
    return p;
}

// The picture the program writes into a file for these entries, and its dialog.
struct drawn {
    picture file;
    std::string dialog;
};

drawn drawn_into_file(const std::string& entries) {
    const std::string path =
        ::testing::TempDir() + "window_test_" + std::to_string(getpid()) + ".png";
    const run_result r = run_program(program, {"--png", path}, entries);
    EXPECT_EQ(r.status, 0) << r.err;
    drawn d{read_picture(path), r.out};
    unlink(path.c_str());
    EXPECT_EQ(d.file.width, 640);
    EXPECT_EQ(d.file.height, 480);
    return d;
}

// The program's full name, when it is on the PATH.
std::optional<std::string> find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (const std::string f = dir + "/" + name; access(f.c_str(), X_OK) == 0) return f;
    return std::nullopt;
}

// Skips the test where there is no Xvfb.
#define FOURD_NEEDS_XVFB()                                                                    \
    if (!find_in_path("Xvfb"))                                                                 \
    GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it): no X server "  \
                    "to open the window on"


// Adds a sanitizer option to those already in the environment.
std::string sanitizer_option(const char* variable, const std::string& option) {
    const char* given = std::getenv(variable);
    return std::string(variable) + "=" + (given && *given ? given + std::string(":") : "") + option;
}

// The environment for the program in window mode: DISPLAY as given (or none), no other
// desktop to choose from. The system libraries below SDL (D-Bus, the GL drivers and their
// threads) keep memory to the end on purpose and are not built for the race checker: the
// sanitizers judge only our code there.
run_options window_mode(const std::string& display) {
    run_options o;
    o.env = {sanitizer_option("LSAN_OPTIONS", "detect_leaks=0"),
             sanitizer_option("TSAN_OPTIONS", "ignore_noninstrumented_modules=1")};
    o.unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    if (display.empty()) {
        o.unset.push_back("DISPLAY");
    } else {
        o.env.push_back("DISPLAY=" + display);
    }
    return o;
}

// Errors of requests on a window that just went away are expected, not fatal.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// A virtual X server on a free display number, with one screen of the given size.
class xvfb {
public:
    explicit xvfb(const std::string& size)
        : server_(find_in_path("Xvfb").value_or("Xvfb"),
                  {"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp",
                   "-noreset"},
                  "") {
        // The server writes its display number once it takes connections.
        const auto until = clock::now() + 60s;
        std::string out;
        while ((out = server_.result().out).find('\n') == std::string::npos &&
               !server_.wait(0ms) && clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (out.find('\n') == std::string::npos) {
            ADD_FAILURE() << "Xvfb did not start (scripts/install-deps installs it): "
                          << server_.result().err;
            return;
        }
        name_ = out.substr(0, out.find('\n'));
        name_.insert(name_.begin(), ':');
        XSetErrorHandler(ignore_x_errors);
        display_ = XOpenDisplay(name_.c_str());
        EXPECT_NE(display_, nullptr) << "no connection to Xvfb on " << name_;
    }
    ~xvfb() {
        if (display_) XCloseDisplay(display_);
        server_.stop(SIGTERM, 10s);
    }

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

private:
    running_program server_;
    std::string name_;
    Display* display_ = nullptr;
};

// The program's window once it is on the screen, or 0.
Window find_window(Display* d) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(d, children[i], &name) && name && name == texts::window_title &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

Window wait_for_window(Display* d, running_program& p) {
    const auto until = clock::now() + 60s;
    for (; clock::now() < until && !p.wait(0ms); std::this_thread::sleep_for(10ms))
        if (const Window w = find_window(d)) return w;
    ADD_FAILURE() << "no window \"" << texts::window_title << "\"; " << p.result().err;
    return 0;
}

picture grab(Display* d, Window w) {
    picture p;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return p;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return p;
    // Each channel's mask, turned into eight bits.
    auto channel = [](unsigned long v, unsigned long mask) {
        while (mask && !(mask & 1)) {
            mask >>= 1;
            v >>= 1;
        }
        return static_cast<std::uint32_t>((v & mask) * 255 / (mask ? mask : 1));
    };
    p.width = a.width;
    p.height = a.height;
    p.rgb.reserve(static_cast<std::size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long v = XGetPixel(image, x, y);
            p.rgb.push_back(channel(v, image->red_mask) << 16 |
                            channel(v, image->green_mask) << 8 | channel(v, image->blue_mask));
        }
    XDestroyImage(image);
    return p;
}

// How the window differs from the picture in the file: every screen pixel a k x k block of
// its colour, k as large as the window allows, the rest of the window black. Empty when
// it shows exactly that.
std::string differences(const picture& shot, const picture& file) {
    if (shot.width < file.width || shot.height < file.height) return "window too small";
    const int k = std::min(shot.width / file.width, shot.height / file.height);
    const int left = (shot.width - file.width * k) / 2, top = (shot.height - file.height * k) / 2;
    long wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const int fx = (x - left) / k, fy = (y - top) / k;
            const bool inside = x >= left && y >= top && fx < file.width && fy < file.height;
            const std::uint32_t want = inside ? file.at(fx, fy) : 0;
            if (shot.at(x, y) == want) continue;
            if (wrong++ == 0)
                first << std::hex << "at (" << std::dec << x << ", " << y << ") 0x" << std::hex
                      << shot.at(x, y) << " instead of 0x" << want;
        }
    if (wrong == 0) return {};
    return std::to_string(wrong) + " pixels differ, the first " + first.str();
}

// Waits until the window shows the picture of the file; the last difference if it does not.
std::string wait_until_shown(Display* d, Window w, const picture& file) {
    const auto until = clock::now() + 60s;
    std::string diff;
    while (!(diff = differences(grab(d, w), file)).empty() && clock::now() < until)
        std::this_thread::sleep_for(20ms);
    return diff;
}

// A key typed on the keyboard, into the window.
void press(Display* d, Window w, KeySym key) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

// What a window manager sends when the user closes the window.
void close_window(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

TEST(Window, WithoutADesktopTheGraphicsMessage) {
    const drawn expected = drawn_into_file(small_picture);
    ASSERT_EQ(expected.dialog.rfind("***** 4D-Mandelbrot-Menge *****", 0), 0u);
    for (const std::string display : {"", ":65000"}) {  // none, and one without a server
        const run_result r = run_program(program, {}, small_picture, window_mode(display));
        const std::string how = display.empty() ? "no DISPLAY" : "DISPLAY=" + display;
        EXPECT_EQ(r.status, 255) << how;
        EXPECT_EQ(r.out, expected.dialog + texts::no_screen) << how;
        // Our two lines and nothing from the libraries below.
        EXPECT_EQ(r.err.rfind(texts::no_window, 0), 0u) << how << ": " << r.err;
        EXPECT_TRUE(r.err.ends_with(texts::png_hint)) << how << ": " << r.err;
        std::istringstream lines(r.err);
        int n = 0;
        for (std::string line; std::getline(lines, line); ++n)
            EXPECT_EQ(line.rfind("4d: ", 0), 0u) << how << ": " << line;
        EXPECT_EQ(n, 2) << how << ": " << r.err;
    }
}

TEST(Window, ShowsThePictureOfTheFileEnlargedAndKeepsIt) {
    FOURD_NEEDS_XVFB();
    struct desktop_case {
        std::string size;
        int factor;                      // of the window the program opens
        unsigned resize_w, resize_h;     // then the user makes it this large
        bool terminal;                   // standard error is a terminal: how the window goes
    };
    const desktop_case cases[] = {
        {"1600x1200", 2, 1500, 1000, false},
        {"1024x768", 1, 1000, 700, true},
    };
    const drawn expected = drawn_into_file(small_picture);
    for (const auto& c : cases) {
        SCOPED_TRACE("desktop " + c.size);
        xvfb x(c.size);
        Display* d = x.display();
        ASSERT_NE(d, nullptr);
        run_options o = window_mode(x.name());
        o.terminal = c.terminal;
        running_program p(program, {}, small_picture, o);
        ASSERT_TRUE(p.started());
        const Window w = wait_for_window(d, p);
        ASSERT_NE(w, 0u);
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        EXPECT_EQ(a.width, 640 * c.factor);
        EXPECT_EQ(a.height, 480 * c.factor);
        EXPECT_EQ(wait_until_shown(d, w, expected.file), "");
        EXPECT_FALSE(p.wait(0ms)) << "the window did not stay open";

        // Covered and shown again: drawn anew, not left as it was.
        GC gc = XCreateGC(d, w, 0, nullptr);
        XSetForeground(d, gc, 0x00ff00);
        XFillRectangle(d, w, gc, 0, 0, static_cast<unsigned>(a.width),
                       static_cast<unsigned>(a.height));
        XFreeGC(d, gc);
        XUnmapWindow(d, w);
        XMapWindow(d, w);
        XSync(d, False);
        EXPECT_EQ(wait_until_shown(d, w, expected.file), "") << "after being shown again";

        // Another size, all of it on the screen: still whole-pixel blocks, centred on black.
        XMoveResizeWindow(d, w, 0, 0, c.resize_w, c.resize_h);
        XSync(d, False);
        EXPECT_EQ(wait_until_shown(d, w, expected.file), "") << "after a resize";

        press(d, w, XK_q);
        ASSERT_TRUE(p.wait(30s)) << "q did not end the program";
        const run_result r = p.result();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected.dialog);
        EXPECT_EQ(r.err, c.terminal ? texts::window_done : "");
    }
}

TEST(Window, ClosingOrQuittingStopsAGrowingPictureAtOnce) {
    // Every voxel runs to the iteration limit, in a thousand slices: the plain walk takes
    // minutes for the whole picture, but only about a tenth of a second for a slice.
    FOURD_NEEDS_XVFB();
    const std::string slow_picture = "0 0 0 0 0 1 1 1 15 15 1000\n";
    enum class how { q, escape, close };
    for (const how h : {how::q, how::escape, how::close}) {
        const char* name = h == how::q ? "q" : h == how::escape ? "Escape" : "closing";
        SCOPED_TRACE(name);
        xvfb x("1280x1024");
        Display* d = x.display();
        ASSERT_NE(d, nullptr);
        running_program p(program, {"--reference"}, slow_picture, window_mode(x.name()));
        Window w = wait_for_window(d, p);
        ASSERT_NE(w, 0u);
        // The first slices are on the screen: the picture is growing.
        const auto until = clock::now() + 60s;
        auto lit = [&] {
            if (const Window now = find_window(d)) w = now;
            const picture shot = grab(d, w);
            for (const std::uint32_t c : shot.rgb)
                if (c != 0) return true;
            return false;
        };
        bool growing = false;
        while (!(growing = lit()) && !p.wait(0ms) && clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(growing) << "nothing drawn; " << p.result().err;
        ASSERT_FALSE(p.wait(0ms)) << p.result().err;

        if (h == how::close) {
            close_window(d, w);
        } else {
            press(d, w, h == how::q ? XK_q : XK_Escape);
        }
        ASSERT_TRUE(p.wait(20s)) << "still drawing after " << name;
        EXPECT_EQ(p.result().status, 0);
        EXPECT_EQ(p.result().err, "");
    }
}

}  // namespace
}  // namespace fourd
