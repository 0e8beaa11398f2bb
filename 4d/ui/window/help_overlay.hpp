// The help over the picture: the lines of ui/explore/help_text.hpp in a dark box in the middle
// of the window, drawn with SDL2_ttf in DejaVu Sans Mono (ui/window/font.hpp). SDL2_ttf is
// loaded (dlopen) only when the help is first shown, like SDL itself (ui/window/sdl.hpp);
// where it or the font is missing, ready() says why and the window writes the help to
// standard error instead.
#pragma once

#include <string>

#include "ui/window/sdl.hpp"

namespace fourd {

class help_overlay {
public:
    explicit help_overlay(const sdl_functions& sdl) : sdl_(sdl) {}
    ~help_overlay();
    help_overlay(const help_overlay&) = delete;
    help_overlay& operator=(const help_overlay&) = delete;

    // Loads SDL2_ttf and the font the first time; false, and why, when either is missing.
    bool ready(std::string& why);
    // Draws the help over what the renderer shows, centred on its output of w x h pixels.
    void draw(SDL_Renderer* r, int w, int h);

private:
    const sdl_functions& sdl_;
    bool tried_ = false;
    std::string missing_;       // why the overlay cannot be drawn, once tried
    std::string font_path_;
    SDL_Texture* text_ = nullptr;  // the lines, made for an output of made_w_ x made_h_
    int made_w_ = 0, made_h_ = 0, text_w_ = 0, text_h_ = 0;
};

}  // namespace fourd
