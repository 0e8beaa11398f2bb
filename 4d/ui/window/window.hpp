// The SDL window a screen is shown in (window.cpp). A canvas that fits on the desktop is
// enlarged by the largest whole factor that fits, with sharp pixels; a larger one is scaled
// down to fit, smoothly. Whatever size the window is given later, the picture keeps its
// shape, centred on black, in the same way. The growing picture (open_window) and the
// explorer (explorer_window.cpp) both show their screens through it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "io/images/display.hpp"
#include "ui/window/sdl.hpp"
#include "lit/render_lit.hpp"
#include "classic/screen.hpp"
#include "core/view/view.hpp"

namespace fourd {

class help_overlay;

class sdl_window {
public:
    // A window for a canvas, on the screen; null, and why, when none can be opened.
    static std::unique_ptr<sdl_window> open(canvas c, std::string& why);
    sdl_window(const sdl_functions& sdl, SDL_Window* w, SDL_Renderer* r, canvas room);
    ~sdl_window();
    sdl_window(const sdl_window&) = delete;
    sdl_window& operator=(const sdl_window&) = delete;

    const sdl_functions& sdl() const { return sdl_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }

    // Shows the screen, the help over it when given. A screen of another size than the last
    // one gets a texture of its size first.
    void present(const screen& s, help_overlay* help = nullptr);
    // The same for a lit picture (a coarse one may be smaller than the canvas: it is shown
    // at the canvas's size).
    void present(const rgb_picture& p, help_overlay* help = nullptr);
    void clear();
    void set_title(const std::string& title);
    void hide();
    // The window's drawing area in pixels.
    canvas output_size() const;
    // The pixel of the last screen shown at a point of the window (as mouse events give
    // it); nothing where the point is beside the picture.
    std::optional<std::array<int, 2>> canvas_pixel(int x, int y) const;
    // One refresh of the display the window is on.
    std::chrono::steady_clock::duration frame() const { return frame_; }

private:
    bool make_texture(int width, int height);
    SDL_Rect picture_rect() const;
    // The texture (or its part) over the picture's place, the help over it.
    void show(help_overlay* help, const SDL_Rect* part);

    const sdl_functions& sdl_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;  // of the texture
    bool smooth_ = false;         // the canvas is larger than the desktop: scaled to fit
    canvas room_;                 // what the desktop has for a window
    std::chrono::steady_clock::duration frame_;
};

// What the window does once the first picture is complete; returns the exit status.
using after_picture = std::function<int(sdl_window& w, const screen& s)>;

// A window for the growing picture that, once the picture is complete, hands itself to
// `then`.
opened_display open_window(canvas c, after_picture then);

}  // namespace fourd
