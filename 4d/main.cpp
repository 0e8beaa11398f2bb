// 4d: asks for eleven values, then draws the solid body of the cubic Mandelbrot set's
// parameter space, slice by slice, in a 2:1 isometric view.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <variant>

#include "display/display.hpp"
#include "display/interrupt.hpp"
#include "entry/dialog.hpp"
#include "entry/geometry.hpp"
#include "options.hpp"
#include "picture/palette.hpp"
#include "picture/render.hpp"
#include "picture/screen.hpp"
#include "picture/traversal.hpp"

namespace {

// The entries in the form the dialog reads them back, for the picture file.
fourd::picture_note note_of(const fourd::entries& e) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g %.9g %.9g %ld %ld %ld %d %d %d",
                  static_cast<double>(e.fxecke), static_cast<double>(e.fyecke),
                  static_cast<double>(e.fzecke), static_cast<double>(e.fwecke),
                  static_cast<double>(e.fseite), static_cast<long>(e.orx),
                  static_cast<long>(e.ory), static_cast<long>(e.orz), e.inskin, e.outskin, e.gr);
    return {buf};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fourd;

    const parsed_options parsed = parse_options({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        std::cerr << "4d: " << parsed.error << "\n\n" << usage_text;
        return 2;
    }
    const options& opts = parsed.opts;
    if (opts.help) {
        std::cout << usage_text;
        return 0;
    }
    if (opts.version) {
        std::cout << version_text;
        return 0;
    }

    end_on_interrupt();

    // Dialog.
    reader in(*std::cin.rdbuf());
    const dialog_result dialog = run_dialog(in, std::cout, isatty(STDOUT_FILENO) == 1);

    // Geometry: corner, side and steps in fixed point.
    const auto made = make_geometry(dialog);
    if (const auto* r = std::get_if<refusal>(&made)) {
        // On a terminal the last prompt is still open on its line.
        if (isatty(STDERR_FILENO) == 1) std::cerr << "\n";
        std::cerr << "4d: " << r->message << "\n";
        return 2;
    }
    const geometry g = std::get<geometry>(made);

    // Screen, origin, palette.
    opened_display shown = opts.png ? open_png(*opts.png, note_of(dialog.values)) : open_window();
    screen s;
    if (shown.d) initgraph(s);
    const origin o = screen_origin(g.gr);
    if (!load_palette(s)) {
        std::cout << "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n" << std::flush;
        std::cerr << "4d: " << shown.reason << "\n";
        if (!opts.png) std::cerr << "4d: Mit --png DATEI zeichnet 4d ohne Fenster in eine Datei.\n";
        return 255;
    }

    // Traversal.
    const auto slice = [&](int z) { return shown.d->slice_done(s, z, g.gr); };
    const bool complete =
        opts.reference
            ? traverse(g, o, dialog.values.inskin, dialog.values.outskin, s, slice)
            : render(g, o, dialog.values.inskin, dialog.values.outskin, s, opts.threads, slice,
                     // A file shows only the finished picture.
                     opts.png ? slice_order::front_first : slice_order::back_first);
    if (!complete) return 0;
    return shown.d->finish(s);
}
