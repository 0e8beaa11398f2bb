#include "body/count_slices.hpp"

#include <vector>

#include "set/kernel.hpp"

namespace fourd {
namespace {

template <class T>
bool reference_walk(const sampling& sm, const axis_values<T>& v, const slice_sink& sink) {
    const body_extent e = extent_of(sm);
    const coordinate held = sm.axes.held();
    std::vector<std::int16_t> counts(e.slice_voxels());
    for (int k = 0; k < e.nz; ++k) {
        std::size_t at = 0;
        for (int j = 0; j < e.ny; ++j)
            for (int i = 0; i < e.nx; ++i) {
                const std::array<T, 4> p =
                    point_of(sm.axes, held, v.x[static_cast<std::size_t>(i)],
                             v.y[static_cast<std::size_t>(j)], v.z[static_cast<std::size_t>(k)],
                             v.held);
                counts[at++] = count_of(sm.set, p[0], p[1], p[2], p[3], sm.inskin);
            }
        if (!sink(count_slice{k, e, counts})) return false;
    }
    return true;
}

double real(fix13 f) { return static_cast<double>(f) / scale; }

}  // namespace

body_extent extent_of(const sampling& sm) {
    const int gr = sm.gr() > 0 ? sm.gr() : 0;
    return {gr > 0 ? gr + 1 : 0, gr, gr};
}

bool count_slices_reference(const sampling& sm, const slice_sink& sink) {
    if (sm.numbers == precision::fix13) return reference_walk(sm, values_of(sm.fix), sink);
    return reference_walk(sm, values_of(sm.f64), sink);
}

// For now the reference on the calling thread; the team is not used yet.
bool count_slices(const sampling& sm, workers&, const slice_sink& sink,
                  const std::atomic<bool>* cancel) {
    return count_slices_reference(sm, [&](const count_slice& c) {
        return !(cancel && cancel->load(std::memory_order_relaxed)) && sink(c);
    });
}

body_placement placement_of(const sampling& sm) {
    body_placement p;
    if (sm.numbers == precision::fix13) {
        const geometry& g = sm.fix;
        p.origin = {real(g.xecke), real(g.yecke), real(g.zecke)};
        p.step = {real(g.spaltex), real(g.spaltey), real(g.spaltez)};
        p.held = real(g.wecke);
    } else {
        const geometry_f64& g = sm.f64;
        p.origin = {g.xecke, g.yecke, g.zecke};
        p.step = {g.spaltex, g.spaltey, g.spaltez};
        p.held = g.wecke;
    }
    return p;
}

}  // namespace fourd
