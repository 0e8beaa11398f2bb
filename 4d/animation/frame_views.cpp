#include "animation/frame_views.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "core/entry/reader.hpp"

namespace fourd {
namespace {

constexpr std::array<std::string_view, 10> swept_names = {
    "x", "y", "z", "w", "seite", "inskin", "outskin", "gr", "yaw", "pitch"};

bool whole_entry(swept e) { return e == swept::inskin || e == swept::outskin || e == swept::gr; }

// A number as the dialog reads a real ("-1.5", ".5", "15e-1"), the whole text and finite.
std::optional<double> number(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.front() == '\t') return std::nullopt;
    std::istringstream in{std::string(text)};
    reader r(*in.rdbuf());
    double v = 0;
    if (r.read_double(v) != read_status::ok || r.next() != std::char_traits<char>::eof() ||
        !std::isfinite(v))
        return std::nullopt;
    return v;
}

double* real_of(entries& e, swept s) {
    switch (s) {
        case swept::x: return &e.fxecke;
        case swept::y: return &e.fyecke;
        case swept::z: return &e.fzecke;
        case swept::w: return &e.fwecke;
        case swept::seite: return &e.fseite;
        default: return nullptr;
    }
}

std::int16_t* whole_of(entries& e, swept s) {
    switch (s) {
        case swept::inskin: return &e.inskin;
        case swept::outskin: return &e.outskin;
        case swept::gr: return &e.gr;
        default: return nullptr;
    }
}

// Every entry of v taken num / den of the way from a to b.
void interpolate(view& v, const view& a, const view& b, std::int64_t num, std::int64_t den) {
    const auto real = [&](double entries::*r) {
        v.e.*r = as_entered(between(a.e.*r, b.e.*r, num, den), v.numbers);
    };
    for (double entries::*r : {&entries::fxecke, &entries::fyecke, &entries::fzecke,
                               &entries::fwecke, &entries::fseite})
        real(r);
    for (std::int32_t entries::*o : {&entries::orx, &entries::ory, &entries::orz})
        v.e.*o = static_cast<std::int32_t>(nearest_whole(between(a.e.*o, b.e.*o, num, den)));
    for (std::int16_t entries::*w : {&entries::inskin, &entries::outskin, &entries::gr})
        v.e.*w = static_cast<std::int16_t>(nearest_whole(between(a.e.*w, b.e.*w, num, den)));
    if (v.lit && a.lit && b.lit) {
        v.lit->yaw = between(a.lit->yaw, b.lit->yaw, num, den);
        v.lit->pitch = between(a.lit->pitch, b.lit->pitch, num, den);
        // Orthographic at either end stays so.
        if (a.lit->lens != 0 && b.lit->lens != 0) v.lit->lens = between(a.lit->lens, b.lit->lens, num, den);
    }
}

}  // namespace

std::string_view name_of(swept e) { return swept_names[static_cast<std::size_t>(e)]; }

std::optional<sweep> sweep_named(std::string_view text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::optional<swept> entry;
    for (std::size_t i = 0; i < swept_names.size(); ++i)
        if (swept_names[i] == text.substr(0, eq)) entry = static_cast<swept>(i);
    const std::string_view range = text.substr(eq + 1);
    const std::size_t colon = range.find(':');
    if (!entry || colon == std::string_view::npos) return std::nullopt;
    const auto from = number(range.substr(0, colon)), to = number(range.substr(colon + 1));
    if (!from || !to) return std::nullopt;
    if (whole_entry(*entry))
        for (const double v : {*from, *to})
            if (nearest_whole(v) < INT16_MIN || nearest_whole(v) > INT16_MAX) return std::nullopt;
    if (*entry == swept::pitch)
        for (const double v : {*from, *to})
            if (v < -90 || v > 90) return std::nullopt;
    if (*entry == swept::yaw)
        for (const double v : {*from, *to})
            if (std::fabs(v) > 1e6) return std::nullopt;
    return sweep{*entry, *from, *to};
}

double between(double a, double b, std::int64_t num, std::int64_t den) {
    if (num <= 0) return a;
    if (num >= den) return b;
    return a + (b - a) * static_cast<double>(num) / static_cast<double>(den);
}

double as_entered(double v, precision p) {
    if (p != precision::fix13 || !std::isfinite(v)) return v;
    // Beyond the largest single by half its last place a value rounds to infinity; the
    // conversion itself would be undefined there.
    constexpr double rounds_to_infinity = 0x1.ffffffp127;
    if (std::fabs(v) >= rounds_to_infinity) return std::copysign(HUGE_VAL, v);
    if (std::fabs(v) > FLT_MAX) return std::copysign(static_cast<double>(FLT_MAX), v);
    return static_cast<float>(v);
}

std::int64_t nearest_whole(double v) {
    // Far beyond any entry: the caller's checks refuse it.
    if (!(std::fabs(v) < 0x1p62)) return v < 0 ? INT64_MIN / 2 : INT64_MAX / 2;
    return static_cast<std::int64_t>(std::round(v));
}

view frame_view(const animation& a, int k) {
    view v = a.keys.front();
    const std::int64_t den = a.frames - 1;
    if (a.keys.size() > 1 && den > 0) {
        const auto legs = static_cast<std::int64_t>(a.keys.size() - 1);
        const std::int64_t along = std::int64_t{k} * legs;
        const std::int64_t leg = std::min(along / den, legs - 1);
        const auto i = static_cast<std::size_t>(leg);
        interpolate(v, a.keys[i], a.keys[i + 1], along - leg * den, den);
    }
    for (const sweep& s : a.sweeps) {
        const double at = between(s.from, s.to, den > 0 ? k : 0, den > 0 ? den : 1);
        if (double* r = real_of(v.e, s.entry)) *r = as_entered(at, v.numbers);
        if (std::int16_t* w = whole_of(v.e, s.entry)) *w = static_cast<std::int16_t>(nearest_whole(at));
        if (s.entry == swept::yaw || s.entry == swept::pitch) {
            if (!v.lit) v.lit.emplace();
            (s.entry == swept::yaw ? v.lit->yaw : v.lit->pitch) = at;
        }
    }
    return v;
}

std::optional<key_mismatch> mismatch_of(const std::vector<view>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const view &was = keys[i - 1], &is = keys[i];
        if (was.set != is.set)
            return key_mismatch{i, "set", std::string(name_of(was.set)), std::string(name_of(is.set))};
        if (was.axes != is.axes) return key_mismatch{i, "axes", name_of(was.axes), name_of(is.axes)};
        if (was.numbers != is.numbers)
            return key_mismatch{i, "precision", std::string(name_of(was.numbers)),
                                std::string(name_of(is.numbers))};
        if (was.size != is.size) return key_mismatch{i, "size", name_of(was.size), name_of(is.size)};
    }
    return std::nullopt;
}

}  // namespace fourd
