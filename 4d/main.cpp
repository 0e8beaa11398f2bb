// 4d: asks for eleven values, then draws the solid body of the cubic Mandelbrot set's
// parameter space, slice by slice, in a 2:1 isometric view.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <variant>

#include "display/display.hpp"
#include "display/interrupt.hpp"
#include "display/target.hpp"
#include "entry/dialog.hpp"
#include "entry/geometry.hpp"
#include "options.hpp"
#include "picture/palette.hpp"
#include "picture/render.hpp"
#include "picture/screen.hpp"
#include "picture/traversal.hpp"
#include "view/view.hpp"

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

// Once the dialog is written its last prompt may still be open on a terminal: a message
// after it starts on a line of its own.
bool dialog_shown = false;

void start_message() {
    if (dialog_shown && isatty(STDERR_FILENO) == 1) std::cerr << "\n";
}

int run(int argc, char** argv) {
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

    // A file that could never be written is refused before anyone types the entries.
    std::optional<png_target> target;
    if (opts.png) {
        auto checked = check_png_target(*opts.png);
        if (const auto* r = std::get_if<target_refusal>(&checked)) {
            std::cerr << "4d: " << r->message << "\n";
            return 2;
        }
        target = std::get<png_target>(std::move(checked));
    }

    end_on_interrupt();

    // Dialog.
    reader in(*std::cin.rdbuf());
    dialog_shown = true;
    const dialog_result dialog = run_dialog(in, std::cout, isatty(STDOUT_FILENO) == 1);

    // The view, and the cube it samples.
    const auto read = entries_of(dialog);
    if (const auto* r = std::get_if<refusal>(&read)) {
        start_message();
        std::cerr << "4d: " << r->message << "\n";
        return 2;
    }
    view v;
    v.e = std::get<entries>(read);
    const auto made = make_sampling(v);
    if (const auto* r = std::get_if<refusal>(&made)) {
        start_message();
        std::cerr << "4d: " << r->message << "\n";
        return 2;
    }
    const sampling sm = std::get<sampling>(made);

    // Screen, origin, palette.
    opened_display shown = target ? open_png(*target, note_of(dialog.values))
                                  : open_window(sm.size.width, sm.size.height);
    screen s;
    if (shown.d) initgraph(s, sm.size.width, sm.size.height);
    if (!load_palette(s)) {
        std::cout << "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n" << std::flush;
        std::cerr << "4d: " << shown.reason << "\n";
        if (!opts.png) std::cerr << "4d: Mit --png DATEI zeichnet 4d ohne Fenster in eine Datei.\n";
        return 255;
    }

    // Traversal.
    const auto slice = [&](int z) { return shown.d->slice_done(s, z, sm.gr()); };
    const bool complete =
        opts.reference ? traverse(sm, s, slice)
                       : render(sm, s, opts.threads, slice,
                                // A file shows only the finished picture.
                                opts.png ? slice_order::front_first : slice_order::back_first);
    if (!complete) return 0;
    return shown.d->finish(s);
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever fails ends the run with one line and status 1; the displays have cleaned
    // up on the way out (no file half written, no progress line left).
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        start_message();
        std::cerr << "4d: Nicht genug Speicher.\n";
    } catch (const std::exception& e) {
        start_message();
        std::cerr << "4d: Unerwarteter Fehler: " << e.what() << "\n";
    } catch (...) {
        start_message();
        std::cerr << "4d: Unerwarteter Fehler.\n";
    }
    return 1;
}
