// The picture in an SDL window, enlarged by a whole factor where the desktop has room,
// with sharp pixels. The computation is told to stop when the user closes the window or
// presses Escape or q. SDL itself is loaded only when a window is opened (display/sdl.hpp).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <type_traits>

#include "display/display.hpp"
#include "display/progress.hpp"
#include "display/sdl.hpp"
#include "entry/dialog.hpp"

namespace fourd {
namespace {

using clock = std::chrono::steady_clock;

// Set once SDL is loaded; the library then stays for the rest of the program (SDL may
// leave threads and handlers of its own behind).
const sdl_functions* sdl = nullptr;

bool sdl_loaded(std::string& why) {
    sdl = fourd::load_sdl(why);
    return sdl != nullptr;
}

// Room kept free below the picture for a title bar when choosing the enlargement.
constexpr int title_bar_room = 48;

// Six bits to eight, rounded, as in the PNG file.
std::uint32_t to8(int v) {
    v = std::clamp(v, 0, 63);
    return static_cast<std::uint32_t>((v * 255 + 31) / 63);
}

bool wants_to_stop(const SDL_Event& e) {
    if (e.type == SDL_QUIT) return true;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return e.type == SDL_KEYDOWN &&
           (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_q);
}

class window_display final : public display {
public:
    window_display(SDL_Window* w, SDL_Renderer* r, SDL_Texture* t, clock::duration frame)
        : window_(w), renderer_(r), texture_(t), frame_(frame) {}

    ~window_display() override {
        sdl->DestroyTexture(texture_);
        sdl->DestroyRenderer(renderer_);
        sdl->DestroyWindow(window_);
        sdl->Quit();
    }

    bool slice_done(const screen& s, int z, int gr) override {
        // Events at most once a frame; the picture as often, but also so rarely that
        // presenting takes no more than a thirty-second of the time (software rendering can
        // take milliseconds a frame). The last slice is always shown.
        const auto now = clock::now();
        const bool last = z >= gr - 1;
        if (!last && now < next_poll_) return true;
        next_poll_ = now + frame_;
        SDL_Event e;
        bool exposed = false;
        while (sdl->PollEvent(&e)) {
            if (wants_to_stop(e)) return false;
            exposed = exposed || e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET;
        }
        if (last || exposed || now >= next_present_) {
            present(s);
            // The first picture also pays for setting the renderer up: never wait more than
            // a second for the next one.
            const clock::duration spent = clock::now() - now;
            next_present_ = now + std::clamp<clock::duration>(spent * 32, frame_, std::chrono::seconds(1));
        }
        return true;
    }

    int finish(const screen& s) override {
        present(s);
        // Someone at a terminal learns how the window goes; the last prompt may still be
        // open on its line.
        if (isatty(STDERR_FILENO) == 1)
            std::cerr << (prompt_left_open() ? "\n" : "")
                      << "4d: Das Bild ist fertig; q oder Escape schliesst das Fenster.\n";
        SDL_Event e;
        while (sdl->WaitEvent(&e)) {
            if (wants_to_stop(e)) break;
            // Exposed, resized, restored: the picture is drawn again.
            if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET) present(s);
        }
        return 0;
    }

    void clear() {
        sdl->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl->RenderClear(renderer_);
        sdl->RenderPresent(renderer_);
    }

private:
    void present(const screen& s) {
        std::array<std::uint32_t, palette_size> argb;
        for (int i = 0; i < palette_size; ++i) {
            const rgb c = s.shown(i);
            argb[i] = 0xff000000u | to8(c.r) << 16 | to8(c.g) << 8 | to8(c.b);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (sdl->LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < s.height; ++y) {
                char* line = static_cast<char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
                auto* row = reinterpret_cast<std::uint32_t*>(line);
                const std::uint8_t* from =
                    &s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width)];
                for (int x = 0; x < s.width; ++x) row[x] = argb[from[x]];
            }
            sdl->UnlockTexture(texture_);
        }
        sdl->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl->RenderClear(renderer_);
        sdl->RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl->RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    clock::duration frame_;  // one refresh of the display
    clock::time_point next_poll_{}, next_present_{};
};

opened_display failed(const std::string& why) {
    std::string reason = "Kein Fenster: " + why;
    if (sdl) sdl->Quit();
    return {nullptr, reason};
}

// Starts SDL's video on a real desktop only. Left to itself SDL falls back to drivers such
// as "offscreen" or "KMSDRM" where no desktop runs; a driver the user names is taken as is.
bool start_video(std::string& why) {
    if (const char* named = std::getenv("SDL_VIDEODRIVER"); named && *named) {
        if (sdl->Init(SDL_INIT_VIDEO) == 0) return true;
        why = sdl->GetError();
        return false;
    }
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    const char* x11 = set("DISPLAY");
    const char* wayland = set("WAYLAND_DISPLAY");
    if (!x11 && !wayland) {
        why = "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt";
        return false;
    }
    why.clear();
    // In SDL's own order of preference.
    for (int i = 0; i < sdl->GetNumVideoDrivers(); ++i) {
        const std::string driver = sdl->GetVideoDriver(i);
        const char* where = driver == "x11" ? x11 : driver == "wayland" ? wayland : nullptr;
        if (!where) continue;
        sdl->SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (sdl->Init(SDL_INIT_VIDEO) == 0) return true;
        if (!why.empty()) why += "; ";
        why += std::string(sdl->GetError()) + " (" + where + ")";
    }
    if (why.empty()) why = "SDL kennt weder x11 noch wayland";
    return false;
}

// The largest whole enlargement that fits on the desktop, at least 1.
int enlargement(int display, int width, int height) {
    SDL_Rect room{};
    if (sdl->GetDisplayUsableBounds(display, &room) != 0) {
        SDL_DisplayMode mode{};
        if (sdl->GetDesktopDisplayMode(display, &mode) != 0) return 1;
        room.w = mode.w;
        room.h = mode.h;
    }
    return std::max(1, std::min(room.w / width, (room.h - title_bar_room) / height));
}

clock::duration refresh_of(int display) {
    SDL_DisplayMode mode{};
    int hz = 60;
    if (sdl->GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    return std::chrono::duration_cast<clock::duration>(std::chrono::seconds(1)) / hz;
}

}  // namespace

opened_display open_window(int width, int height) {
    if (std::string why; !sdl_loaded(why)) return failed(why);
    // Signals stay the program's own; the screen saver may run while the picture waits.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    sdl->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: pixels stay sharp

    std::string why;
    if (!start_video(why)) return failed(why);

    const int k = enlargement(0, width, height);
    // Hidden until the renderer is set up: making one may replace the window by another.
    const std::string title(program_title);
    SDL_Window* w = sdl->CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * k,
        height * k, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!w) return failed(sdl->GetError());
    SDL_Renderer* r = sdl->CreateRenderer(w, -1, 0);
    if (!r) {
        why = sdl->GetError();
        sdl->DestroyWindow(w);
        return failed(why);
    }
    // The screen keeps its shape and whole-pixel enlargement whatever the window's size.
    sdl->RenderSetLogicalSize(r, width, height);
    sdl->RenderSetIntegerScale(r, SDL_TRUE);
    SDL_Texture* t = sdl->CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!t) {
        why = sdl->GetError();
        sdl->DestroyRenderer(r);
        sdl->DestroyWindow(w);
        return failed(why);
    }
    const int display = std::max(0, sdl->GetWindowDisplayIndex(w));
    auto d = std::make_unique<window_display>(w, r, t, refresh_of(display));
    sdl->ShowWindow(w);
    d->clear();
    return {std::move(d), {}};
}

}  // namespace fourd
