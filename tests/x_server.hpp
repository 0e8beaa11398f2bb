// A virtual X server of a test's own (Xvfb), and the program's window on it looked at
// through Xlib the way a person would look at it: found by its title, grabbed as colours,
// typed into. Where Xvfb is not installed, the tests that need it are skipped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.hpp"

// Last: Xlib's macros (None, Bool, Status, ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fourd::testing {

// Colours as 0xRRGGBB.
struct picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// The program's full name, when it is on the PATH.
inline std::optional<std::string> find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (const std::string f = dir + "/" + name; access(f.c_str(), X_OK) == 0) return f;
    return std::nullopt;
}

// Skips the test where there is no Xvfb.
#define FOURD_NEEDS_XVFB()                                                                    \
    if (!::fourd::testing::find_in_path("Xvfb"))                                               \
    GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it): no X server "  \
                    "to open the window on"

// Adds a sanitizer option to those already in the environment.
inline std::string sanitizer_option(const char* variable, const std::string& option) {
    const char* given = std::getenv(variable);
    return std::string(variable) + "=" + (given && *given ? given + std::string(":") : "") + option;
}

// The environment for the program in window mode: DISPLAY as given (or none), no other
// desktop to choose from. The system libraries below SDL (D-Bus, the GL drivers and their
// threads) keep memory to the end on purpose and are not built for the race checker: the
// sanitizers judge only our code there.
inline run_options window_mode(const std::string& display) {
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
inline int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// A virtual X server on a free display number, with one screen of the given size.
class xvfb {
public:
    explicit xvfb(const std::string& size)
        : server_(find_in_path("Xvfb").value_or("Xvfb"),
                  {"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp",
                   "-noreset"},
                  "") {
        using namespace std::chrono_literals;
        // The server writes its display number once it takes connections.
        const auto until = std::chrono::steady_clock::now() + 60s;
        std::string out;
        while ((out = server_.result().out).find('\n') == std::string::npos &&
               !server_.wait(0ms) && std::chrono::steady_clock::now() < until)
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
        using namespace std::chrono_literals;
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

// The window of that title once it is on the screen, or 0.
inline Window find_window(Display* d, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(d, children[i], &name) && name && name == title &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

inline Window wait_for_window(Display* d, const std::string& title, running_program& p) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (; std::chrono::steady_clock::now() < until && !p.wait(0ms); std::this_thread::sleep_for(10ms))
        if (const Window w = find_window(d, title)) return w;
    ADD_FAILURE() << "no window \"" << title << "\"; " << p.result().err;
    return 0;
}

inline picture grab(Display* d, Window w) {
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

// Whether the window shows exactly the picture: every pixel a k x k block of its colour, k
// as large as the window allows, centred, the rest of the window black.
inline bool shows(const picture& shot, const picture& file) {
    if (file.width == 0 || shot.width < file.width || shot.height < file.height) return false;
    const int k = std::min(shot.width / file.width, shot.height / file.height);
    const int left = (shot.width - file.width * k) / 2, top = (shot.height - file.height * k) / 2;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const int fx = (x - left) / k, fy = (y - top) / k;
            const bool inside = x >= left && y >= top && fx < file.width && fy < file.height;
            if (shot.at(x, y) != (inside ? file.at(fx, fy) : 0)) return false;
        }
    return true;
}

// A key typed on the keyboard, into the window.
inline void press(Display* d, Window w, KeySym key) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

}  // namespace fourd::testing
