// Views of every kind for tests of a fast path against its reference: both critical points
// and the connectedness locus, other axes, double precision with deep zooms and orbits that
// overflow, fixed point that wraps, and small canvases under large cubes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/geometry.hpp"
#include "core/view/view.hpp"

namespace fourd::testing {

struct view_case {
    std::string what;
    view v;
};

struct cube {
    double x, y, z, w, seite;
    std::int32_t orx, ory, orz;
    std::int16_t inskin, outskin, gr;
};

inline view view_of(const cube& c, critical_set set, const char* axes, precision p, canvas size = {}) {
    view v;
    const auto real = [&](double d) { return p == precision::fix13 ? static_cast<float>(d) : d; };
    v.e.fxecke = real(c.x);
    v.e.fyecke = real(c.y);
    v.e.fzecke = real(c.z);
    v.e.fwecke = real(c.w);
    v.e.fseite = real(c.seite);
    v.e.orx = c.orx;
    v.e.ory = c.ory;
    v.e.orz = c.orz;
    v.e.inskin = c.inskin;
    v.e.outskin = c.outskin;
    v.e.gr = c.gr;
    v.set = set;
    v.axes = *axes_named(axes);
    v.numbers = p;
    v.size = size;
    return v;
}

// Cubes of every kind: even and odd, orientations -1/0/2, thresholds that plot nothing or
// everything, clipped by the screen, runs of several 64-bit words.
inline const cube cubes[] = {
    {-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, 20, 12, 24},
    {-1.2, -1.4, -1.1, 0.2, 2.5, 1, 1, 1, 30, 8, 25},
    {1.5, -1.5, 1.5, -0.2, 3, -1, 2, -1, 20, 6, 21},
    {-0.5, 0.25, -0.3, 0.1, 3, 0, 1, 1, 20, 12, 13},
    {-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, 12, 20, 10},
    {-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, 0, 1, 9},
    {-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, -3, -7, 9},
    {-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, 200, 150, 70},
    {-1.3, -1.5, -1.5, 0.1, 2.8, 1, 1, 1, 20, 12, 130},
    {-2.5, -2.5, -1.5, 0, 5, 1, 1, 1, 3, 2, 247},
};

// Settings whose blocks differ: the grid of first steps shared (a along x and y, also
// swapped), a along x and z with b along y, b along x and y with a per slice.
struct setting {
    critical_set set;
    const char* axes;
};
inline const setting settings[] = {
    {critical_set::plus, "ar,ai,br"},  {critical_set::both, "ar,ai,br"},
    {critical_set::minus, "ai,ar,bi"}, {critical_set::both, "br,bi,ar"},
    {critical_set::plus, "ar,br,ai"},  {critical_set::minus, "bi,ai,br"},
};

inline std::vector<view_case> all_cases() {
    std::vector<view_case> r;
    for (const precision p : {precision::fix13, precision::ieee_double})
        for (const setting& s : settings)
            for (std::size_t k = 0; k < std::size(cubes); ++k) {
                // The widest cubes for a few settings only: they take longest.
                if (cubes[k].gr > 100 && s.set != critical_set::both) continue;
                r.push_back({std::string(name_of(p)) + " " + std::string(name_of(s.set)) + " " +
                                 s.axes + ", cube " + std::to_string(k),
                             view_of(cubes[k], s.set, s.axes, p)});
            }
    // Far corners: fixed point wraps, doubles overflow to infinity.
    r.push_back({"fix13 wrap", view_of({-6, -6, -6, 0, 12, 1, 1, 1, 20, 12, 30}, critical_set::both,
                                       "ar,ai,br", precision::fix13)});
    r.push_back({"fix13 wrap beyond the range",
                 view_of({-300000, -6, 100, 2, 600000, 1, 1, 1, 12, 3, 17}, critical_set::plus,
                         "br,ar,bi", precision::fix13)});
    r.push_back({"double overflow", view_of({-1e150, -1e150, -1e150, 1e100, 2e150, 1, 1, 1, 20, 1, 20},
                                            critical_set::both, "ar,ai,br", precision::ieee_double)});
    r.push_back({"double huge b", view_of({-1.5, -1.5, 1e300, 0, 3, 1, 1, -1, 20, 2, 20},
                                          critical_set::minus, "ar,ai,br", precision::ieee_double)});
    // Deep zooms near the boundary of the body, sides of 1e-6 and 1e-10.
    for (const double side : {1e-6, 1e-10})
        for (const setting& s : {setting{critical_set::minus, "ar,ai,br"}, setting{critical_set::both, "ai,br,ar"}})
            r.push_back({"deep zoom " + std::to_string(side) + " " + s.axes,
                         view_of({0.3660254 - side / 2, 0.1 - side / 2, -0.2 - side / 2, 0.05, side,
                                  1, 1, 1, 400, 200, 30},
                                 s.set, s.axes, precision::ieee_double)});
    // Small canvases under cubes much larger than they are.
    const canvas small[] = {{16, 16}, {37, 23}, {100, 60}};
    const cube large[] = {{-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, 20, 12, 40},
                          {-1.5, -1.5, -1.5, 0, 3, 1, 1, 1, 20, 12, 90},
                          {-1.5, -1.5, -1.5, 0, 3, -1, 1, 2, 200, 150, 131}};
    for (const canvas c : small)
        for (std::size_t k = 0; k < std::size(large); ++k)
            for (const precision p : {precision::fix13, precision::ieee_double})
                r.push_back({"canvas " + name_of(c) + " cube " + std::to_string(k) + " " +
                                 std::string(name_of(p)),
                             view_of(large[k], k == 1 ? critical_set::both : critical_set::minus,
                                     "ar,ai,br", p, c)});
    return r;
}

}  // namespace fourd::testing
