/*
 * Turns the entries into the fixed-point cube, or into a refusal that names the entry at fault. A
 * dialog result is first checked for a failed read; only a complete one has its values scaled and
 * its three steps derived from side, resolution and orientations.
 */
#include "entry/geometry.hpp"

#include <cstdio>
#include <optional>

namespace fourd {
namespace {

std::string quoted(int entry) {
    std::string q(1, '"');
    q.append(entry_names[entry]).push_back('"');
    return q;
}

// Names the character a read stopped at, with a hint for the likeliest mistake.
std::string shown_char(int c) {
    if (c == ',') return " (Zeichen ','; Dezimalzahlen werden mit Punkt geschrieben).";
    if (c < 0) return " (danach endet die Eingabe).";
    // Visible ASCII is quoted as itself; a space, a control character or anything from 127 up is
    // given by its code, so a tab reads "Code 9".
    char buf[40];
    if (c > ' ' && c < 127)
        std::snprintf(buf, sizeof buf, " (Zeichen '%c').", c);
    else
        std::snprintf(buf, sizeof buf, " (Zeichen mit dem Code %d).", c);
    return buf;
}

}  // namespace

std::variant<geometry, refusal> make_geometry(const entries& e) {
    // Same order as the first five questions, so i also serves as the entry number in a refusal.
    const float corners[] = {e.fxecke, e.fyecke, e.fzecke, e.fwecke, e.fseite};
    fix13 scaled[5] = {};
    for (int i = 0; i < 5; ++i) {
        const std::optional<fix13> f = from_float(corners[i]);
        if (!f) return refusal{i, quoted(i) + " ist zu gross fuer die Festkommarechnung."};
        scaled[i] = *f;
    }
    // Must come before the division by gr below; a negative resolution passes.
    if (e.gr == 0) return refusal{10, quoted(10) + " darf nicht 0 sein."};

    geometry g;
    g.xecke = scaled[0];
    g.yecke = scaled[1];
    g.zecke = scaled[2];
    g.wecke = scaled[3];
    g.seite = scaled[4];
    g.gr = e.gr;
    // The quotient is truncated before the orientation scales it.
    const fix13 step = div(g.seite, g.gr);
    g.spaltex = mul(step, e.orx);
    g.spaltey = mul(step, e.ory);
    g.spaltez = mul(step, e.orz);
    return g;
}

std::variant<geometry, refusal> make_geometry(const dialog_result& d) {
    if (d.failed >= 0) {
        if (d.failure == read_status::end_of_input)
            return refusal{d.failed, "Die Eingabe endet vor " + quoted(d.failed) + "."};
        return refusal{d.failed, quoted(d.failed) + " ist keine Zahl" + shown_char(d.stopped_at)};
    }
    return make_geometry(d.values);
}

}  // namespace fourd
