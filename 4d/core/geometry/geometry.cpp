#include "core/geometry/geometry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/view/real_chars.hpp"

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
    char buf[40];
    if (c > ' ' && c < 127)
        std::snprintf(buf, sizeof buf, " (Zeichen '%c').", c);
    else
        std::snprintf(buf, sizeof buf, " (Zeichen mit dem Code %d).", c);
    return buf;
}

}  // namespace

std::variant<geometry, refusal> make_geometry(const entries& e) {
    const float corners[] = {static_cast<float>(e.fxecke), static_cast<float>(e.fyecke),
                             static_cast<float>(e.fzecke), static_cast<float>(e.fwecke),
                             static_cast<float>(e.fseite)};
    fix13 scaled[5] = {};
    for (int i = 0; i < 5; ++i) {
        const std::optional<fix13> f = from_float(corners[i]);
        if (!f) return refusal{i, quoted(i) + " ist zu gross fuer die Festkommarechnung."};
        scaled[i] = *f;
    }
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

std::variant<entries, refusal> entries_of(const dialog_result& d) {
    if (d.failed >= 0) {
        if (d.failure == read_status::end_of_input)
            return refusal{d.failed, "Die Eingabe endet vor " + quoted(d.failed) + "."};
        return refusal{d.failed, quoted(d.failed) + " ist keine Zahl" + shown_char(d.stopped_at)};
    }
    return d.values;
}

std::string read_before_failure(const dialog_result& d) {
    const int i = d.failed - 1;
    if (i < 0) return {};
    const entries& e = d.values;
    const double reals[] = {e.fxecke, e.fyecke, e.fzecke, e.fwecke, e.fseite};
    const long wholes[] = {e.orx, e.ory, e.orz, e.inskin, e.outskin, e.gr};
    char buf[64];
    std::to_chars_result end{};
    if (i >= 5) {
        end = std::to_chars(buf, buf + sizeof buf, wholes[i - 5]);
    } else if (d.doubles) {
        end = real_to_chars(buf, buf + sizeof buf, reals[i]);
    } else {  // read in single precision: its shortest form
        end = real_to_chars(buf, buf + sizeof buf, static_cast<float>(reals[i]));
    }
    return quoted(i) + " wurde als " + std::string(buf, end.ptr) + " gelesen.";
}

std::variant<geometry, refusal> make_geometry(const dialog_result& d) {
    const auto e = entries_of(d);
    if (const auto* r = std::get_if<refusal>(&e)) return *r;
    return make_geometry(std::get<entries>(e));
}

std::variant<geometry_f64, refusal> make_geometry_f64(const entries& e) {
    const double corners[] = {e.fxecke, e.fyecke, e.fzecke, e.fwecke, e.fseite};
    for (int i = 0; i < 5; ++i)
        if (!std::isfinite(corners[i]))
            return refusal{i, quoted(i) + " ist zu gross fuer die Rechnung in doppelter Genauigkeit."};
    if (e.gr == 0) return refusal{10, quoted(10) + " darf nicht 0 sein."};
    geometry_f64 g;
    g.xecke = e.fxecke;
    g.yecke = e.fyecke;
    g.zecke = e.fzecke;
    g.wecke = e.fwecke;
    g.seite = e.fseite;
    g.gr = e.gr;
    const double step = g.seite / g.gr;
    g.spaltex = step * static_cast<double>(e.orx);
    g.spaltey = step * static_cast<double>(e.ory);
    g.spaltez = step * static_cast<double>(e.orz);
    return g;
}

std::variant<sampling, refusal> make_sampling(const view& v) {
    sampling s;
    s.numbers = v.numbers;
    if (v.numbers == precision::fix13) {
        auto g = make_geometry(v.e);
        if (const auto* r = std::get_if<refusal>(&g)) return *r;
        s.fix = std::get<geometry>(g);
    } else {
        auto g = make_geometry_f64(v.e);
        if (const auto* r = std::get_if<refusal>(&g)) return *r;
        s.f64 = std::get<geometry_f64>(g);
    }
    s.axes = v.axes;
    s.set = v.set;
    s.inskin = v.e.inskin;
    s.outskin = v.e.outskin;
    s.size = v.size;
    s.o = canvas_origin(v.e.gr, v.size.width, v.size.height);
    return s;
}

sampling sampling_of(const geometry& g, std::int16_t inskin, std::int16_t outskin) {
    sampling s;
    s.fix = g;
    s.inskin = inskin;
    s.outskin = outskin;
    s.o = screen_origin(g.gr);
    return s;
}

namespace {

// count values of a line from start by step: by wrapping sums in fixed point, as the
// reference walk has them, and as corner + k step in double precision.
std::vector<fix13> line(fix13 start, fix13 step, int count) {
    std::vector<fix13> v(static_cast<std::size_t>(std::max(count, 0)));
    fix13 at = start;
    for (auto& x : v) {
        x = at;
        at = add(at, step);
    }
    return v;
}
std::vector<double> line(double start, double step, int count) {
    std::vector<double> v(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = start + static_cast<double>(k) * step;
    return v;
}

}  // namespace

axis_values<fix13> values_of(const geometry& g, int pad) {
    return {line(g.xecke, g.spaltex, g.gr + 1 + pad), line(g.yecke, g.spaltey, g.gr + pad),
            line(g.zecke, g.spaltez, g.gr + pad), g.wecke};
}
axis_values<double> values_of(const geometry_f64& g, int pad) {
    return {line(g.xecke, g.spaltex, g.gr + 1 + pad), line(g.yecke, g.spaltey, g.gr + pad),
            line(g.zecke, g.spaltez, g.gr + pad), g.wecke};
}

}  // namespace fourd
