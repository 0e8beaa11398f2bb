// The picture in an SDL window (window.hpp): enlarged by a whole factor where the desktop
// has room, with sharp pixels, or scaled down smoothly where it has not. While the first
// picture grows, the computation is told to stop when the user closes the window or
// presses Escape or q. SDL itself is loaded only when a window is opened (ui/window/sdl.hpp).
#include "ui/window/window.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ui/window/help_overlay.hpp"
#include "io/terminal/progress.hpp"
#include "core/entry/dialog.hpp"
#include "classic/palette.hpp"
#include "io/terminal/prompt_line.hpp"

namespace fourd {
namespace {

std::uint32_t eight(int v) { return static_cast<std::uint32_t>(eight_bits(v)); }

using clock = std::chrono::steady_clock;

// Set once SDL is loaded; the library then stays for the rest of the program (SDL may
// leave threads and handlers of its own behind).
const sdl_functions* sdl_lib = nullptr;

bool sdl_loaded(std::string& why) {
    sdl_lib = fourd::load_sdl(why);
    return sdl_lib != nullptr;
}

// Room kept free below the picture for a title bar when choosing the enlargement.
constexpr int title_bar_room = 48;

bool wants_to_stop(const SDL_Event& e) {
    if (e.type == SDL_QUIT) return true;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return e.type == SDL_KEYDOWN &&
           (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_q);
}

// The growing picture; once it is complete, the window is handed on (or waits to be closed).
class window_display final : public display {
public:
    window_display(std::unique_ptr<sdl_window> w, after_picture then)
        : window_(std::move(w)), then_(std::move(then)), frame_(window_->frame()) {}

    ~window_display() override {
        window_.reset();
        sdl_lib->Quit();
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
        while (sdl_lib->PollEvent(&e)) {
            if (wants_to_stop(e)) return false;
            exposed = exposed || e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET;
        }
        if (last || exposed || now >= next_present_) {
            window_->present(s);
            // The first picture also pays for setting the renderer up: never wait more than
            // a second for the next one.
            const clock::duration spent = clock::now() - now;
            next_present_ = now + std::clamp<clock::duration>(spent * 32, frame_, std::chrono::seconds(1));
        }
        return true;
    }

    int finish(const screen& s) override {
        window_->present(s);
        if (then_) return then_(*window_, s);
        // Someone at a terminal learns how the window goes; the last prompt may still be
        // open on its line.
        if (isatty(STDERR_FILENO) == 1)
            std::cerr << line_break_before(STDERR_FILENO)
                      << "4d: Das Bild ist fertig; q oder Escape schliesst das Fenster.\n";
        SDL_Event e;
        while (sdl_lib->WaitEvent(&e)) {
            if (wants_to_stop(e)) break;
            // Exposed, resized, restored: the picture is drawn again.
            if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET) window_->present(s);
        }
        return 0;
    }

private:
    std::unique_ptr<sdl_window> window_;
    after_picture then_;
    clock::duration frame_;  // one refresh of the display
    clock::time_point next_poll_{}, next_present_{};
};

// What the desktop has for a window's picture: its usable area less a title bar.
canvas room_on(int display) {
    SDL_Rect room{};
    if (sdl_lib->GetDisplayUsableBounds(display, &room) != 0) {
        SDL_DisplayMode mode{};
        if (sdl_lib->GetDesktopDisplayMode(display, &mode) != 0) return {screen_width, screen_height + title_bar_room};
        room.w = mode.w;
        room.h = mode.h;
    }
    return {std::max(1, room.w), std::max(1, room.h - title_bar_room)};
}

bool fits(canvas c, canvas room) { return c.width <= room.width && c.height <= room.height; }

// The window's first size: the largest whole enlargement that fits, at least 1; a canvas
// larger than the room scaled down to fit it.
canvas window_size(canvas c, canvas room) {
    if (!fits(c, room)) {
        const double f = std::min(static_cast<double>(room.width) / c.width,
                                  static_cast<double>(room.height) / c.height);
        return {std::max(1, static_cast<int>(c.width * f)), std::max(1, static_cast<int>(c.height * f))};
    }
    const int k = std::max(1, std::min(room.width / c.width, room.height / c.height));
    return {c.width * k, c.height * k};
}

clock::duration refresh_of(int display) {
    SDL_DisplayMode mode{};
    int hz = 60;
    if (sdl_lib->GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    return std::chrono::duration_cast<clock::duration>(std::chrono::seconds(1)) / hz;
}

}  // namespace

sdl_window::sdl_window(const sdl_functions& f, SDL_Window* w, SDL_Renderer* r, canvas room)
    : sdl_(f), window_(w), renderer_(r), room_(room),
      frame_(refresh_of(std::max(0, f.GetWindowDisplayIndex(w)))) {}

sdl_window::~sdl_window() {
    if (texture_) sdl_.DestroyTexture(texture_);
    sdl_.DestroyRenderer(renderer_);
    sdl_.DestroyWindow(window_);
}

std::string desktop_problem() {
    std::string reason;
    if (!sdl_loaded(reason)) return "Kein Fenster: " + reason;
    if (!start_desktop_video(*sdl_lib, reason)) {
        sdl_lib->Quit();
        return "Kein Fenster: " + reason;
    }
    return {};  // started: the window's own start finds it so
}

std::unique_ptr<sdl_window> sdl_window::open(canvas c, std::string& why) {
    auto failed = [&](const std::string& reason) {
        why = "Kein Fenster: " + reason;
        if (sdl_lib) sdl_lib->Quit();
        return nullptr;
    };
    if (std::string reason; !sdl_loaded(reason)) return failed(reason);
    if (std::string reason; !start_desktop_video(*sdl_lib, reason)) return failed(reason);

    const canvas room = room_on(0);
    const canvas size = window_size(c, room);
    // Hidden until the renderer is set up: making one may replace the window by another.
    const std::string title(program_title);
    SDL_Window* w = sdl_lib->CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!w) return failed("das Fenster laesst sich nicht anlegen" + in_words_of(*sdl_lib));
    SDL_Renderer* r = sdl_lib->CreateRenderer(w, -1, 0);
    if (!r) {
        const std::string reason = "im Fenster laesst sich nicht zeichnen" + in_words_of(*sdl_lib);
        sdl_lib->DestroyWindow(w);
        return failed(reason);
    }
    auto made = std::make_unique<sdl_window>(*sdl_lib, w, r, room);
    if (!made->make_texture(c.width, c.height)) {
        const std::string reason = "fuer das Bild gibt es keine Textur" + in_words_of(*sdl_lib);
        made.reset();
        return failed(reason);
    }
    sdl_lib->ShowWindow(w);
    made->clear();
    return made;
}

bool sdl_window::make_texture(int width, int height) {
    if (texture_) sdl_.DestroyTexture(texture_);
    smooth_ = !fits({width, height}, room_);
    // Read when a texture is made: a scaled-down canvas is smoothed, an enlarged one not.
    sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, smooth_ ? "linear" : "nearest");
    texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    width_ = texture_ ? width : 0;
    height_ = texture_ ? height : 0;
    return texture_ != nullptr;
}

canvas sdl_window::output_size() const {
    int w = 0, h = 0;
    if (sdl_.GetRendererOutputSize(renderer_, &w, &h) != 0) sdl_.GetWindowSize(window_, &w, &h);
    return {w, h};
}

SDL_Rect sdl_window::picture_rect() const {
    const canvas out = output_size();
    if (width_ <= 0 || height_ <= 0) return {0, 0, 0, 0};
    int w = 0, h = 0;
    if (smooth_) {
        const double f = std::min(static_cast<double>(out.width) / width_,
                                  static_cast<double>(out.height) / height_);
        w = std::max(1, static_cast<int>(std::lround(width_ * f)));
        h = std::max(1, static_cast<int>(std::lround(height_ * f)));
    } else {
        // Whole pixels, centred; a window smaller than the canvas shows its middle.
        const int k = std::max(1, std::min(out.width / width_, out.height / height_));
        w = width_ * k;
        h = height_ * k;
    }
    return {(out.width - w) / 2, (out.height - h) / 2, w, h};
}

std::optional<std::array<int, 2>> sdl_window::canvas_pixel(int x, int y) const {
    // Mouse events count in the window's points, which a high-resolution desktop makes
    // larger than pixels.
    int ww = 0, wh = 0;
    sdl_.GetWindowSize(window_, &ww, &wh);
    const canvas out = output_size();
    const double px = ww > 0 ? (x + 0.5) * out.width / ww : x, py = wh > 0 ? (y + 0.5) * out.height / wh : y;
    const SDL_Rect r = picture_rect();
    if (r.w <= 0 || r.h <= 0 || px < r.x || py < r.y) return std::nullopt;
    const int cx = static_cast<int>((px - r.x) * width_ / r.w), cy = static_cast<int>((py - r.y) * height_ / r.h);
    if (cx >= width_ || cy >= height_) return std::nullopt;
    return std::array<int, 2>{cx, cy};
}

void sdl_window::present(const screen& s, help_overlay* help) {
    if ((s.width != width_ || s.height != height_) && !make_texture(s.width, s.height)) return;
    std::array<std::uint32_t, palette_size> argb;
    for (int i = 0; i < palette_size; ++i) {
        const rgb c = s.shown(i);
        argb[i] = 0xff000000u | eight(c.r) << 16 | eight(c.g) << 8 | eight(c.b);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl_.LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < s.height; ++y) {
            char* line = static_cast<char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
            auto* row = reinterpret_cast<std::uint32_t*>(line);
            const std::uint8_t* from =
                &s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width)];
            for (int x = 0; x < s.width; ++x) row[x] = argb[from[x]];
        }
        sdl_.UnlockTexture(texture_);
    }
    show(help, nullptr);
}

void sdl_window::show(help_overlay* help, const SDL_Rect* part) {
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    const SDL_Rect to = picture_rect();
    sdl_.RenderCopy(renderer_, texture_, part, &to);
    if (help) {
        const canvas out = output_size();
        help->draw(renderer_, out.width, out.height);
    }
    sdl_.RenderPresent(renderer_);
}

void sdl_window::present(const rgb_picture& p, help_overlay* help) {
    // The texture keeps the canvas's size; a coarse picture fills its top left part and is
    // stretched over the whole.
    if ((p.width > width_ || p.height > height_ || width_ == 0) && !make_texture(p.width, p.height)) return;
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect part{0, 0, p.width, p.height};
    if (sdl_.LockTexture(texture_, &part, &pixels, &pitch) == 0) {
        const int ch = p.channels();
        for (int y = 0; y < p.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* from = &p.bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) *
                                                static_cast<std::size_t>(ch)];
            for (int x = 0; x < p.width; ++x, from += ch)
                row[x] = 0xff000000u | std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
        }
        sdl_.UnlockTexture(texture_);
    }
    show(help, &part);
}

void sdl_window::clear() {
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    sdl_.RenderPresent(renderer_);
}

void sdl_window::set_title(const std::string& title) { sdl_.SetWindowTitle(window_, title.c_str()); }

void sdl_window::hide() { sdl_.HideWindow(window_); }

opened_display open_window(canvas c, after_picture then) {
    std::string why;
    auto w = sdl_window::open(c, why);
    if (!w) return {nullptr, why};
    return {std::make_unique<window_display>(std::move(w), std::move(then)), {}};
}

opened_display open_window(int width, int height) { return open_window({width, height}, {}); }

}  // namespace fourd
