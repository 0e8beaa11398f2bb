#include "draw_lit.hpp"

#include <unistd.h>

#include <iostream>

#include "body/solid_body.hpp"
#include "display/display.hpp"
#include "files/rgb_png.hpp"
#include "lit/render_lit.hpp"
#include "picture/workers.hpp"
#include "view/view_text.hpp"

namespace fourd {

int draw_lit(const options& o, const view& v, const sampling& sm, const png_target& target) {
    rgb_picture picture;
    {
        workers team(o.threads);
        const auto body = make_solid_body(sm, team);
        if (!body) return 0;
        const lit_request r = lit_request_of(v, sm);
        if (o.reference) {
            picture = render_lit_reference(*body, r);
        } else {
            auto drawn = render_lit(*body, r, team);
            if (!drawn) return 0;
            picture = std::move(*drawn);
        }
    }
    const picture_note note{entries_text(v), text_of(v)};
    if (const std::string reason = write_rgb_picture(target, picture, note); !reason.empty()) {
        std::cerr << "4d: Das Bild konnte nicht nach " << target.given
                  << " geschrieben werden: " << reason << ".\n";
        return 1;
    }
    if (isatty(STDERR_FILENO) == 1) std::cerr << "4d: Das Bild steht in " << target.given << ".\n";
    return 0;
}

}  // namespace fourd
