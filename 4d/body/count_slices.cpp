// The fast stream: the team computes pieces of rows of the few slices in flight with the
// vector kernel's counts, the caller hands each finished slice to the sink in order (the
// row dealer of the fast walk, classic/row_dealer.hpp, with every row of every slice).
// Memory: `depth` slices of counts and each member's piece, whatever the resolution; where
// a lies along x and y, the first step of every (x, y) is made once for all slices (up to
// shared_grid_bytes, 8 or 16 bytes a voxel of a slice and critical point).
#include "body/count_slices.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "classic/row_dealer.hpp"
#include "core/team/workers.hpp"
#include "core/kernel/kernel.hpp"
#include "core/kernel/kernel_simd.hpp"

namespace fourd {
namespace {

constexpr int vector_pad = 16;            // the kernel loads whole vectors past a line's end
constexpr int piece_voxels = 2048;        // as for the picture: vectors full, caches warm
constexpr std::int64_t shared_grid_bytes = std::int64_t{64} << 20;

std::vector<start_point> starts_of(critical_set set) {
    switch (set) {
        case critical_set::minus: return {start_point::minus};
        case critical_set::plus: return {start_point::plus};
        case critical_set::both: break;
    }
    return {start_point::minus, start_point::plus};
}

template <class T>
T square(T v) {
    if constexpr (std::is_same_v<T, fix13>) {
        return prod(v, v);
    } else {
        return v * v;
    }
}

// What every piece reads: the axes, the squares of x, the grids of first steps.
template <class T>
struct body_walk {
    const sampling& sm;
    body_extent e;
    axis_values<T> v;
    std::vector<T> x2;
    std::vector<start_point> starts;
    a_grid<T> grid[2];  // by start_point, where shared
    bool shared = false;

    // Rows y0 ... y0 + rows - 1 of slice k, from the critical point `start`.
    kernel_block<T> block(start_point start, int k, int y0, int rows) const {
        kernel_block<T> b;
        std::array<block_coordinate<T>*, 4> c = {&b.ar, &b.ai, &b.br, &b.bi};
        const auto& along = sm.axes.along;
        block_coordinate<T>& x = *c[static_cast<int>(along[0])];
        x.cols = v.x.data();
        x.cols_sq = x2.data();
        c[static_cast<int>(along[1])]->rows = v.y.data() + y0;
        c[static_cast<int>(along[2])]->value = v.z[static_cast<std::size_t>(k)];
        c[static_cast<int>(sm.axes.held())]->value = v.held;
        b.rows = static_cast<std::size_t>(rows);
        b.cols = static_cast<std::size_t>(e.nx);
        b.start = start;
        if (shared) {
            b.grid = &grid[static_cast<int>(start)];
            b.row0 = static_cast<std::size_t>(y0);
        }
        return b;
    }
};

// A member's own: on cache lines of its own.
struct alignas(64) body_member {
    kernel_scratch scratch;
    std::vector<std::int16_t> second;  // the other critical point's counts of a piece
};

template <class T>
bool fast_walk(const sampling& sm, axis_values<T> values, workers& team, const slice_sink& sink,
               const std::atomic<bool>* cancel) {
    body_walk<T> wk{sm, extent_of(sm), std::move(values), {}, starts_of(sm.set), {}, false};
    const body_extent e = wk.e;
    if (e.nz == 0) return true;
    wk.x2.resize(wk.v.x.size());
    std::transform(wk.v.x.begin(), wk.v.x.end(), wk.x2.begin(), square<T>);
    const auto is_a = [](coordinate c) { return c == coordinate::ar || c == coordinate::ai; };
    const std::int64_t grid_bytes = static_cast<std::int64_t>(e.slice_voxels()) * 2 *
                                    static_cast<std::int64_t>(sizeof(T) * wk.starts.size());
    wk.shared = is_a(sm.axes.along[0]) && is_a(sm.axes.along[1]) && grid_bytes <= shared_grid_bytes;
    if (wk.shared)
        for (const start_point st : wk.starts)
            prepare_a_frame(static_cast<std::size_t>(e.nx), static_cast<std::size_t>(e.ny),
                            wk.grid[static_cast<int>(st)]);

    const int size = static_cast<int>(team.size());
    const int depth = std::clamp(size, 2, most_in_flight);
    const int most_rows = std::max(1, piece_voxels / e.nx);
    const row_plan plan(e.nz, e.ny);
    row_dealer dealer(plan, size, most_rows, depth);
    std::vector<body_member> members(team.size());
    std::vector<std::vector<std::int16_t>> slots(static_cast<std::size_t>(depth));

    // Each member sets up its own scratch, a slot, and the first steps of a band of rows.
    auto set_up = [&](unsigned i) {
        const std::size_t piece = static_cast<std::size_t>(most_rows) * static_cast<std::size_t>(e.nx);
        if constexpr (std::is_same_v<T, fix13>) {
            reserve_scratch(members[i].scratch.fix, piece);
        } else {
            reserve_scratch(members[i].scratch.f64, piece);
        }
        if (wk.starts.size() > 1) members[i].second.resize(piece);
        for (std::size_t s = i; s < slots.size(); s += team.size()) slots[s].resize(e.slice_voxels());
        if (!wk.shared) return;
        const std::size_t r0 = static_cast<std::size_t>(e.ny) * i / team.size();
        const std::size_t r1 = static_cast<std::size_t>(e.ny) * (i + 1) / team.size();
        block_coordinate<T> x, y;
        x.cols = wk.v.x.data();
        x.cols_sq = wk.x2.data();
        y.rows = wk.v.y.data();
        const bool x_is_ar = sm.axes.along[0] == coordinate::ar;
        for (const start_point st : wk.starts)
            prepare_a_rows(x_is_ar ? x : y, x_is_ar ? y : x, st, wk.grid[static_cast<int>(st)], r0, r1);
    };
    team.run(set_up);

    const auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    const auto nx = static_cast<std::size_t>(e.nx);
    // Takes one piece of an open slice and counts it into the slice's slot.
    const auto work = [&](body_member& me) {
        piece pc;
        if (cancelled() || !dealer.take(pc, [](int) { return true; })) return false;
        std::int16_t* out = slots[static_cast<std::size_t>(pc.n % depth)].data() +
                            static_cast<std::size_t>(pc.y0) * nx;
        kernel_counts(wk.block(wk.starts[0], pc.n, pc.y0, pc.rows), sm.inskin, me.scratch, out, nx);
        if (wk.starts.size() > 1) {
            kernel_counts(wk.block(wk.starts[1], pc.n, pc.y0, pc.rows), sm.inskin, me.scratch,
                          me.second.data(), nx);
            const std::size_t n = static_cast<std::size_t>(pc.rows) * nx;
            for (std::size_t i = 0; i < n; ++i) out[i] = std::min(out[i], me.second[i]);
        }
        dealer.done(pc);
        return true;
    };

    // The caller: helps, and hands slice after slice to the sink.
    bool complete = true;
    const auto slices = [&](body_member& me) {
        dealer.open_below(depth);
        for (int k = 0; k < e.nz; ++k) {
            for (int spin = 0; !dealer.finished(k);) {
                if (team.failed()) return;  // a thread threw: team.run throws it
                if (cancelled()) {
                    complete = false;
                    return;
                }
                if (!work(me)) relax(spin++);
            }
            if (!sink(count_slice{k, e, slots[static_cast<std::size_t>(k % depth)]}) || cancelled()) {
                complete = false;
                return;
            }
            dealer.clear(k);
            dealer.open_below(k + depth + 1);
        }
    };
    const auto worker = [&](body_member& me) {
        std::uint32_t seen = dealer.news();
        while (!dealer.over()) {
            if (work(me)) continue;
            seen = dealer.wait_for_news(seen);
        }
    };
    auto job = [&](unsigned i) {
        if (i != 0) return worker(members[i]);
        // However the caller leaves (the last slice, a stop, an exception), the others stop.
        struct ending {
            row_dealer& dealer;
            ~ending() { dealer.end(); }
        } end{dealer};
        slices(members[0]);
    };
    team.run(job);
    return complete;
}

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

bool count_slices(const sampling& sm, workers& team, const slice_sink& sink,
                  const std::atomic<bool>* cancel) {
    if (sm.numbers == precision::fix13) return fast_walk<fix13>(sm, values_of(sm.fix, vector_pad), team, sink, cancel);
    return fast_walk<double>(sm, values_of(sm.f64, vector_pad), team, sink, cancel);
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
