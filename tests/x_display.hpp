// The program's window on a virtual X server of the test's own (Xvfb), looked at through
// Xlib the way a person would look at it and typed into through XTest: the server, the
// window, its pixels against a picture file's, keys and the mouse. Where Xvfb is not
// installed, the tests that need it are skipped.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "png_reader.hpp"
#include "run_program.hpp"
#include "texts.hpp"

// Last: Xlib's macros (None, Bool, Status, ...) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fourd::testing {

using namespace std::chrono_literals;

// Colours as 0xRRGGBB.
struct picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

inline picture read_picture(const std::string& path) {
    picture p;
    const auto png = fourd::testing::read_png(path);
    if (!png) return p;
    p.width = static_cast<int>(png->width);
    p.height = static_cast<int>(png->height);
    for (png_uint_32 y = 0; y < png->height; ++y)
        for (png_uint_32 x = 0; x < png->width; ++x) p.rgb.push_back(png->rgb(x, y));
    return p;
}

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

// The window of that title once it is on the screen, or 0; a title that goes on after the
// given one with ": " counts (the title names what is shown once something is).
inline Window find_window(Display* d, const std::string& title = texts::window_title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (XFetchName(d, children[i], &name) && name &&
            (name == title || std::string(name).starts_with(title + ": ")) &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

inline Window wait_for_window(Display* d, running_program& p,
                              const std::string& title = texts::window_title) {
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

// How the window differs from the picture in the file: every screen pixel a k x k block of
// its colour, k as large as the window allows, the rest of the window black. Empty when
// it shows exactly that.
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

inline std::string differences(const picture& shot, const picture& file) {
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
inline std::string wait_until_shown(Display* d, Window w, const picture& file) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    std::string diff;
    while (!(diff = differences(grab(d, w), file)).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    return diff;
}

// A key typed on the keyboard, into the window, with the modifiers held (Shift_L,
// Control_L); Shift also where the key's sign is on the shifted level ('+', 'I').
inline void press(Display* d, Window w, KeySym key, std::initializer_list<KeySym> held = {}) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, key);
    std::vector<KeyCode> mods;
    for (const KeySym m : held) mods.push_back(XKeysymToKeycode(d, m));
    if (XkbKeycodeToKeysym(d, code, 0, 0) != key && XkbKeycodeToKeysym(d, code, 0, 1) == key)
        mods.push_back(XKeysymToKeycode(d, XK_Shift_L));
    for (const KeyCode m : mods) XTestFakeKeyEvent(d, m, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (const KeyCode m : mods) XTestFakeKeyEvent(d, m, False, CurrentTime);
    XSync(d, False);
}

// The pointer to a point of the window, then a press and release of a mouse button
// (1: left, 4 and 5: the wheel up and down).
inline void click(Display* d, Window w, int x, int y, unsigned button) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
}

inline std::string title_of(Display* d, Window w) {
    char* name = nullptr;
    std::string t;
    if (XFetchName(d, w, &name) && name) t = name;
    if (name) XFree(name);
    return t;
}

// What a window manager sends when the user closes the window.
inline void close_window(Display* d, Window w) {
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

}  // namespace fourd::testing
