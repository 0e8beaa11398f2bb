#include "animate_lit.hpp"

#include <unistd.h>

#include <iostream>

#include "body/solid_body.hpp"
#include "display/display.hpp"
#include "files/frame_files.hpp"
#include "draw_lit.hpp"
#include "entry/geometry.hpp"
#include "files/rgb_gif.hpp"
#include "files/rgb_png.hpp"
#include "lit/render_lit.hpp"
#include "picture/workers.hpp"
#include "view/view_text.hpp"

namespace fourd {
namespace {

constexpr int fps_default = 25;

}  // namespace

int animate_lit(const options& o, const animation& a, const std::optional<png_target>& gif) {
    if (!o.pattern && !gif) {
        std::cerr << "4d: Beleuchtete Bilderfolgen gibt es bisher nur mit --png MUSTER oder --gif DATEI.\n";
        return 2;
    }
    const int first = o.first_frame.value_or(0), last = o.last_frame.value_or(a.frames - 1);
    workers team(o.threads);
    std::optional<rgb_gif> film;
    if (gif) film.emplace(*gif, (100 + o.fps.value_or(fps_default) / 2) / o.fps.value_or(fps_default));
    std::optional<solid_body> body;
    view made_for;
    for (int k = first; k <= last; ++k) {
        const view v = frame_view(a, k);
        const sampling sm = std::get<sampling>(make_sampling(v));
        if (!body || !(body_of_view(v) == made_for)) {
            body.reset();
            body = make_solid_body(sm, team);
            made_for = body_of_view(v);
        }
        const lit_request r = lit_request_of(v, sm);
        rgb_picture p;
        if (o.reference) {
            p = render_lit_reference(*body, r);
        } else {
            p = std::move(*render_lit(*body, r, team));
        }
        if (film) {
            if (!film->add(p)) {
                std::cerr << "4d: " << film->failure() << "\n";
                return 1;
            }
            continue;
        }
        const auto target = frame_target(*o.pattern, k);
        std::string reason;
        if (const auto* refused = std::get_if<target_refusal>(&target))
            reason = refused->message;
        else if (const std::string why = write_rgb_picture(std::get<png_target>(target), p,
                                                           {entries_text(v), text_of(v)});
                 !why.empty())
            reason = "Das Bild konnte nicht nach " + file_of(*o.pattern, k) + " geschrieben werden: " + why + ".";
        if (!reason.empty()) {
            std::cerr << "4d: " << reason << "\n";
            return 1;
        }
    }
    if (film && !film->finish()) {
        std::cerr << "4d: " << film->failure() << "\n";
        return 1;
    }
    if (isatty(STDERR_FILENO) == 1)
        std::cerr << "4d: " << (film ? "Die Animation steht in " + gif->given + "."
                                     : "Die Bilder stehen in " + file_of(*o.pattern, first) + " bis " +
                                           file_of(*o.pattern, last) + ".")
                  << "\n";
    return 0;
}

}  // namespace fourd
