#include "ui/explore/light.hpp"

#include <algorithm>
#include <cmath>

namespace fourd {

outcome switch_light(const view& v, const lit_settings& last) {
    view w = v;
    if (w.lit) {
        w.lit.reset();
        return {true, w, ""};
    }
    w.lit = last;
    return {true, w, "Beleuchtet: die linke Maustaste dreht den Koerper."};
}

view turned(const view& v, double dx, double dy) {
    if (!v.lit) return v;
    view w = v;
    const auto hundredths = [](double d) { return std::round(d * 100) / 100; };
    w.lit->yaw = hundredths(std::remainder(w.lit->yaw + 0.25 * dx, 360.0));
    w.lit->pitch = hundredths(std::clamp(w.lit->pitch + 0.25 * dy, -90.0, 90.0));
    return w;
}

}  // namespace fourd
