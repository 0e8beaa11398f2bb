#include "classic/traversal.hpp"

#include "classic/shading.hpp"
#include "core/kernel/kernel.hpp"

namespace fourd {
namespace {

template <class T>
bool walk(const sampling& sm, const axis_values<T>& v, screen& s, const slice_done& done) {
    shading sh{sm.inskin, sm.outskin};
    const int gr = sm.gr();
    const coordinate held = sm.axes.held();
    for (int z = 0; z < gr; ++z) {
        for (int y = 0; y < gr; ++y) {
            sh.start_run();
            for (int x = gr; x > -1; --x) {
                const std::array<T, 4> p =
                    point_of(sm.axes, held, v.x[static_cast<std::size_t>(gr - x)],
                             v.y[static_cast<std::size_t>(y)], v.z[static_cast<std::size_t>(z)],
                             v.held);
                const int c = sh.step(count_of(sm.set, p[0], p[1], p[2], p[3], sm.inskin));
                if (c != no_pixel) {
                    const point16 at = project(x, y, z, sm.o, sm.size.height);
                    putpixel(s, at.x, at.y, c);
                    if (!s.depth.empty() && at.x >= 0 && at.y >= 0 && at.x < s.width && at.y < s.height)
                        s.depth[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(s.width) +
                                static_cast<std::size_t>(at.x)] = static_cast<std::int16_t>(z);
                }
            }
        }
        if (done && !done(z)) return false;
    }
    return true;
}

}  // namespace

bool traverse(const sampling& sm, screen& s, const slice_done& done) {
    if (sm.numbers == precision::fix13) return walk(sm, values_of(sm.fix), s, done);
    return walk(sm, values_of(sm.f64), s, done);
}

bool traverse(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
              const slice_done& done) {
    sampling sm = sampling_of(g, inskin, outskin);
    sm.o = o;
    sm.size = {s.width, s.height};
    return traverse(sm, s, done);
}

}  // namespace fourd
