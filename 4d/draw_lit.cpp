#include "draw_lit.hpp"

#include <unistd.h>

#include <iostream>
#include <optional>

#include "body/solid_body.hpp"
#include "display/display.hpp"
#include "files/rgb_png.hpp"
#include "lit/render_lit.hpp"
#include "picture/workers.hpp"
#include "view/view_text.hpp"

namespace fourd {

int draw_lit(const options& o, const view& v, const sampling& sm, const png_target& target,
             const export_plan& files) {
    const picture_note note{entries_text(v), text_of(v)};
    {
        workers team(o.threads);
        std::optional<solid_body> body(std::in_place, extent_of(sm), sm.inskin, sm.outskin);
        // The body is built on a team of its own while the counts' team computes the next
        // slices; the reference builds it on this thread.
        std::optional<workers> builders;
        if (!o.reference) builders.emplace(team.size());
        workers* build_team = builders ? &*builders : nullptr;
        const auto add = [&](const count_slice& c) {
            body->add(c, build_team);
            return true;
        };
        if (files.volume || files.mesh) {
            const std::string failed =
                export_body(sm, team, files, {note.view, note.text}, add, o.reference);
            if (!failed.empty()) {
                std::cerr << "4d: " << failed << "\n";
                return 1;
            }
        } else if (!(o.reference ? count_slices_reference(sm, add) : count_slices(sm, team, add))) {
            return 0;
        }
        body->finish(build_team);
        if (builders) builders->end();  // its threads leave while the picture is drawn
        const lit_request r = lit_request_of(v, sm);
        rgb_picture picture;
        if (o.reference) {
            picture = render_lit_reference(*body, r);
        } else {
            auto drawn = render_lit(*body, r, team);
            if (!drawn) return 0;
            picture = std::move(*drawn);
        }
        body.reset();
        // The team packs the rows too (the reference's file is packed on this thread).
        if (const std::string reason = write_rgb_picture(target, picture, note, o.reference ? nullptr : &team);
            !reason.empty()) {
            std::cerr << "4d: Das Bild konnte nicht nach " << target.given
                      << " geschrieben werden: " << reason << ".\n";
            return 1;
        }
    }
    if (isatty(STDERR_FILENO) == 1) std::cerr << "4d: Das Bild steht in " << target.given << ".\n";
    return 0;
}

}  // namespace fourd
