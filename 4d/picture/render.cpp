#include "picture/render.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "set/kernel_simd.hpp"

namespace fourd {
namespace {

// Slices open at a time, at most.
constexpr int most_in_flight = 4;

// Voxels per piece of work: enough to keep the vectors full while the long orbits
// run, few enough to stay in the caches and to share a slice out evenly.
constexpr int piece_voxels = 2048;

// A pixel to plot: its offset on the screen and, in the top byte, its colour.
using plot = std::uint32_t;

// On cache lines of its own: a thread changes its member all the time (the plots grow),
// and the next one's would move to and fro with it.
struct alignas(64) member {
    kernel_scratch scratch;
    a_grid a;  // for cubes too large to share the first steps
    std::vector<std::uint64_t> solid, equal;  // the classes of a piece, as bits per row
    std::vector<plot> plots[most_in_flight];  // of the slices in flight, by slice % depth
    // Front first: per row of the piece, the pixels still open and the voxels wanted;
    // and the pixels a row has plotted.
    std::vector<std::uint64_t> open, wanted, painted_row;
};

// Front first, which pixels are painted already. Every voxel (j, y, z) of the walk lies
// on the ray (u, w) = (j - z, y - z), and with the plain projection all voxels of a ray
// share one pixel and no two rays do. A ray's bit is set once a slice has painted its
// pixel, and from the start when the pixel is off the screen. The caller alone sets
// bits; the others read them while it does, which only makes them compute more.
class cover_map {
public:
    static constexpr int largest_gr = 4096;  // 8 MB of bits

    cover_map(int gr, origin o)
        : gr_(gr), o_(o), words_(static_cast<std::size_t>(2 * gr + 63) / 64 + 2),
          bits_(std::make_unique<std::atomic<std::uint64_t>[]>(words_ * (2 * gr - 1))) {
        for (std::size_t i = 0; i < words_ * (2 * gr - 1); ++i)
            bits_[i].store(~std::uint64_t{0}, std::memory_order_relaxed);
        // The rays whose pixels are on the screen, a run of u per w: the pixel is at
        // px = gr + orgx + w - u and py = 480 - orgy - floor((gr - w - u) / 2).
        for (int w = 1 - gr; w <= gr - 1; ++w) {
            const int lo = std::max({gr + o.orgx + w - (screen_width - 1),
                                     gr - w - 2 * (screen_height - o.orgy) - 1, 1 - gr});
            const int hi = std::min({gr + o.orgx + w, gr - w - 2 * (1 - o.orgy), gr});
            if (lo > hi) continue;
            const std::size_t b0 = static_cast<std::size_t>(lo + gr - 1);
            const std::size_t b1 = static_cast<std::size_t>(hi + gr - 1) + 1;  // past the last
            for (std::size_t q = b0 / 64; q * 64 < b1; ++q) {
                const std::size_t from = std::max(b0, q * 64) - q * 64;
                const std::size_t to = std::min(b1, q * 64 + 64) - q * 64;
                const std::uint64_t ones = ~std::uint64_t{0};
                const std::uint64_t mask = (ones << from) & (to == 64 ? ones : ~(ones << to));
                std::atomic<std::uint64_t>& word = bits_[row(w) + q];
                word.store(word.load(std::memory_order_relaxed) & ~mask, std::memory_order_relaxed);
            }
        }
    }

    // Bit j of out (j = 0 ... gr): pixel j of row y, slice z is still open. Pixel 0 is
    // never painted.
    void open_pixels(int y, int z, std::uint64_t* out) const {
        const std::size_t start = static_cast<std::size_t>(gr_ - 1 - z);
        const std::size_t q = start / 64, r = start % 64;
        const std::atomic<std::uint64_t>* b = &bits_[row(y - z) + q];
        const int run = gr_ + 1, n = (run + 63) / 64;
        std::uint64_t lo = b[0].load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t hi = b[i + 1].load(std::memory_order_relaxed);
            out[i] = ~(r ? lo >> r | hi << (64 - r) : lo);
            lo = hi;
        }
        if (run % 64) out[n - 1] &= (std::uint64_t{1} << (run % 64)) - 1;
        out[0] &= ~std::uint64_t{1};
    }

    // Marks the pixels of row y, slice z given by bits j of painted.
    void paint(int y, int z, const std::uint64_t* painted) {
        const std::size_t start = static_cast<std::size_t>(gr_ - 1 - z);
        const std::size_t q = start / 64, r = start % 64;
        std::atomic<std::uint64_t>* b = &bits_[row(y - z) + q];
        const int n = (gr_ + 1 + 63) / 64;
        const auto set = [](std::atomic<std::uint64_t>& w, std::uint64_t v) {
            if (v) w.store(w.load(std::memory_order_relaxed) | v, std::memory_order_relaxed);
        };
        for (int i = 0; i < n; ++i) {
            if (!painted[i]) continue;
            set(b[i], painted[i] << r);
            if (r) set(b[i + 1], painted[i] >> (64 - r));
        }
    }

    // Marks the pixel at offset `at` on the screen (one a voxel of the walk plots);
    // false if it was marked already.
    bool paint_pixel(std::uint32_t at) {
        const int px = static_cast<int>(at % screen_width), py = static_cast<int>(at / screen_width);
        const int a = px - gr_ - o_.orgx, b = 480 - o_.orgy - py;
        int sum = gr_ - 2 * b;  // w + u, of the parity of w - u
        if ((sum - a) % 2 != 0) --sum;
        const int u = (sum - a) / 2, w = (sum + a) / 2;
        const std::size_t bit = static_cast<std::size_t>(u + gr_ - 1);
        std::atomic<std::uint64_t>& word = bits_[row(w) + bit / 64];
        const std::uint64_t old = word.load(std::memory_order_relaxed);
        const std::uint64_t mark = std::uint64_t{1} << (bit % 64);
        if (old & mark) return false;
        word.store(old | mark, std::memory_order_relaxed);
        return true;
    }

private:
    std::size_t row(int w) const { return static_cast<std::size_t>(w + gr_ - 1) * words_; }

    int gr_;
    origin o_;
    std::size_t words_;  // per ray row
    std::unique_ptr<std::atomic<std::uint64_t>[]> bits_;
};

// Bit v: voxel v matters for one of the open pixels v, v + 1, v + 2 (the pixel it plots
// from, its own, and the one it shades from the left).
void wanted_voxels(const std::uint64_t* open, int words, std::uint64_t* wanted) {
    for (int i = 0; i < words; ++i) {
        const std::uint64_t next = i + 1 < words ? open[i + 1] : 0;
        wanted[i] = open[i] | (open[i] >> 1 | next << 63) | (open[i] >> 2 | next << 62);
    }
}

// The shading of one run (`shading` voxel by voxel, in closed form), noting the pixels
// it plots. Voxel j of the run (x = gr - j) gets a pixel exactly when voxel j - 1 is
// solid; its colour is 4 s(j) + 2 + s(j - 2) plus -1, or +1 when voxel j - 1 was
// plotted itself (s(j - 2)) and its count differs from inskin. The run is taken 64
// voxels at a time as bit masks (solid and equal: the run's classes, bit j for voxel j).
// With a screen instead of a list the pixels go straight onto it (no helpers). kPlain:
// see plain_projection. With open (bit j: pixel j may be plotted), only those pixels,
// and the ones plotted are noted in painted (if given).
template <bool kPlain, class Out>
void shade_run(const std::uint64_t* solid_run, const std::uint64_t* equal_run, int gr, int y,
               int z, origin o, Out& plots,
               const std::uint64_t* open = nullptr, std::uint64_t* painted = nullptr) {
    const int run = gr + 1;
    // Voxel j of the run, plainly: p.x = px0 - j, p.y = py0 - floor((d0 - j) / 2).
    const int px0 = gr + y + o.orgx, d0 = gr - y, py0 = 480 - z - o.orgy;
    std::uint64_t solid_before = 0, equal_before = 0;  // the previous 64 voxels
    for (int j0 = 0; j0 < run; j0 += 64) {
        std::uint64_t solid = solid_run[j0 / 64], equal = equal_run[j0 / 64];
        if (run - j0 < 64) {
            const std::uint64_t in_run = (std::uint64_t{1} << (run - j0)) - 1;
            solid &= in_run;
            equal &= in_run;
        }
        // Bit k: voxel j0 + k - 1 and j0 + k - 2 solid, voxel j0 + k - 1 equal.
        const std::uint64_t solid1 = solid << 1 | solid_before >> 63;
        const std::uint64_t solid2 = solid << 2 | solid_before >> 62;
        const std::uint64_t equal1 = equal << 1 | equal_before >> 63;
        std::uint64_t plotted = solid1;
        if (run - j0 < 64) plotted &= (std::uint64_t{1} << (run - j0)) - 1;
        if (open) {
            plotted &= open[j0 / 64];
            if (painted) painted[j0 / 64] = plotted;
        }
        while (plotted) {
            const int k = std::countr_zero(plotted);
            plotted &= plotted - 1;
            const int c = 4 * static_cast<int>((solid >> k) & 1) + 1 +
                          static_cast<int>((solid2 >> k) & 1) *
                              (3 - 2 * static_cast<int>((equal1 >> k) & 1));
            const int j = j0 + k;
            int px, py;
            if constexpr (kPlain) {
                px = px0 - j;
                py = py0 - ((d0 - j) >> 1);
            } else {
                const point16 p = project(gr - j, y, z, o);
                px = p.x;
                py = p.y;
            }
            if constexpr (std::is_same_v<Out, screen>) {
                putpixel(plots, px, py, c);
            } else {
                // Off the screen it would be dropped.
                if (px < 0 || py < 0 || px >= screen_width || py >= screen_height) continue;
                plots.push_back(static_cast<plot>(py * screen_width + px) |
                                static_cast<plot>(c) << 24);
            }
        }
        solid_before = solid;
        equal_before = equal;
    }
}

// Whether every sum in `project` stays within 16 bits for the whole cube: its wrapping
// is then plain arithmetic, cheaper worked out per run than per pixel.
bool plain_projection(int gr, origin o) {
    return gr <= 8192 && std::abs(o.orgx) <= 8192 && std::abs(o.orgy) <= 8192;
}

// The shared state of one picture. Rows are numbered through the whole cube, slice
// after slice: row k is row k % gr of slice k / gr. Up to `depth` slices are open at a
// time (more for larger teams, which would otherwise wait for the caller to plot one
// before the next opens); the threads note their pixels by slice, and the caller alone
// plots them, slice after slice, once every row of the slice is done: so the order of
// the slices holds, no two threads write near each other on the screen, and the display
// reads a screen that nothing else touches. Each counter has a cache line of its own:
// every thread changes them, and the caller watches them.
struct walk_state {
    struct alignas(64) done_count {
        std::atomic<int> rows{0};
    };
    alignas(64) std::atomic<std::int64_t> next{0};  // the next row to take
    alignas(64) std::atomic<std::int64_t> open{0};  // rows below this may be taken
    done_count rows_done[most_in_flight];  // of the slices in flight, by slice % depth
    alignas(64) std::atomic<bool> over{false};
    std::atomic<std::uint32_t> news{0};  // changes with open and over, to wait on
};

// Takes the next rows of an open slice: large pieces while many rows are open, small ones
// when they run short, so that the team finishes the open slices at nearly the same time.
bool take_rows(walk_state& w, int gr, int team, int most, std::int64_t& k0, int& n) {
    std::int64_t k = w.next.load(std::memory_order_relaxed);
    do {
        const std::int64_t open = w.open.load(std::memory_order_acquire);
        const std::int64_t slice_end = (k / gr + 1) * gr;
        const std::int64_t left = std::min(open, slice_end) - k;
        if (left <= 0) return false;
        n = static_cast<int>(std::clamp<std::int64_t>((open - k) / (2 * team), 1, most));
        n = static_cast<int>(std::min<std::int64_t>(n, left));
    } while (!w.next.compare_exchange_weak(k, k + n, std::memory_order_relaxed));
    k0 = k;
    return true;
}

}  // namespace

bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            workers& team, const slice_done& done, render_limits limits, slice_order order) {
    const int gr = g.gr;
    if (gr <= 0) return true;
    const int run = gr + 1;

    // With inskin >= 1 no count reaches an outskin above it: nothing is ever plotted.
    if (inskin >= 1 && outskin > inskin) {
        for (int z = 0; z < gr; ++z)
            if (done && !done(z)) return false;
        return true;
    }

    // ar along a run, ai per row and br per slice, by repeated addition as the walk
    // has them.
    std::vector<fix13> ar(run), ai(gr), br(gr);
    ar[0] = g.xecke;
    for (int j = 1; j < run; ++j) ar[j] = add(ar[j - 1], g.spaltex);
    ai[0] = g.yecke;
    for (int y = 1; y < gr; ++y) ai[y] = add(ai[y - 1], g.spaltey);
    br[0] = g.zecke;
    for (int z = 1; z < gr; ++z) br[z] = add(br[z - 1], g.spaltez);

    // What every slice shares: the first step of each (x, y) position; for very large
    // cubes each piece makes its own instead.
    const bool shared_a = static_cast<std::int64_t>(run) * gr <= limits.shared_a_points;
    a_grid a;
    if (shared_a) prepare_a_frame(ar, ai, a);

    const bool plain = plain_projection(gr, o);
    // Front first needs the rays of the plain projection.
    const bool front =
        order == slice_order::front_first && plain && gr <= cover_map::largest_gr;
    std::optional<cover_map> cover;
    if (front) cover.emplace(gr, o);
    const int words = (run + 63) / 64;  // of a run's bits

    const int most_rows = std::max(1, piece_voxels / run);
    const int size = static_cast<int>(team.size());
    const int depth = std::clamp(size, 2, most_in_flight);
    std::vector<member> members(team.size());
    auto set_up = [&](member& me) {
        const std::size_t piece = static_cast<std::size_t>(most_rows) * run;
        reserve_scratch(me.scratch, piece);
        me.solid.resize(static_cast<std::size_t>(most_rows) * words);
        me.equal.resize(me.solid.size());
        if (size > 1)  // alone, the caller plots straight onto the screen
            for (auto& p : me.plots) p.reserve(piece);
        if (front) {
            me.open.resize(static_cast<std::size_t>(most_rows) * words);
            me.wanted.resize(me.open.size());
            me.painted_row.resize(static_cast<std::size_t>(words));
        }
    };
    walk_state w;
    // Slice n of the walk.
    const auto slice_z = [&](int n) { return front ? gr - 1 - n : n; };

    // Takes one piece of an open slice and notes its pixels; false when none is left.
    auto work = [&](member& me) {
        std::int64_t k0 = 0;
        int n = 0;
        if (!take_rows(w, gr, size, most_rows, k0, n)) return false;
        const int sn = static_cast<int>(k0 / gr), y0 = static_cast<int>(k0 % gr);
        const int z = slice_z(sn);
        point_mask wanted;
        if (front) {
            for (int r = 0; r < n; ++r) {
                const std::size_t at = static_cast<std::size_t>(r) * words;
                cover->open_pixels(y0 + r, z, me.open.data() + at);
                wanted_voxels(me.open.data() + at, words, me.wanted.data() + at);
            }
            wanted = {me.wanted.data(), static_cast<std::size_t>(words)};
        }
        const class_bits classes{me.solid.data(), me.equal.data(),
                                 static_cast<std::size_t>(words)};
        if (shared_a) {
            kernel_classes(a, y0, n, br[z], g.wecke, inskin, outskin, me.scratch, classes, wanted);
        } else {
            prepare_a(ar, std::span(ai).subspan(y0, n), me.a);
            kernel_classes(me.a, 0, n, br[z], g.wecke, inskin, outskin, me.scratch, classes,
                           wanted);
        }
        // Alone, the caller plots in the painter's order as it goes.
        for (int r = 0; r < n; ++r) {
            const std::uint64_t* solid = me.solid.data() + static_cast<std::size_t>(r) * words;
            const std::uint64_t* equal = me.equal.data() + static_cast<std::size_t>(r) * words;
            const int y = y0 + r;
            if (front) {
                const std::uint64_t* open = me.open.data() + static_cast<std::size_t>(r) * words;
                if (size == 1) {
                    // Alone, this thread may mark the pixels at once: no other row of
                    // the slice has them.
                    shade_run<true>(solid, equal, gr, y, z, o, s, open, me.painted_row.data());
                    cover->paint(y, z, me.painted_row.data());
                } else {
                    shade_run<true>(solid, equal, gr, y, z, o, me.plots[sn % depth], open);
                }
            } else if (size == 1 && plain) {
                shade_run<true>(solid, equal, gr, y, z, o, s);
            } else if (size == 1) {
                shade_run<false>(solid, equal, gr, y, z, o, s);
            } else if (plain) {
                shade_run<true>(solid, equal, gr, y, z, o, me.plots[sn % depth]);
            } else {
                shade_run<false>(solid, equal, gr, y, z, o, me.plots[sn % depth]);
            }
        }
        w.rows_done[sn % depth].rows.fetch_add(n, std::memory_order_release);
        return true;
    };

    // Each thread sets up its own member and makes the first steps of a band of rows:
    // the memory they touch first is spread over the team.
    auto band = [&](unsigned i) {
        set_up(members[i]);
        if (shared_a)
            prepare_a_rows(a, static_cast<std::size_t>(gr) * i / team.size(),
                           static_cast<std::size_t>(gr) * (i + 1) / team.size());
    };
    team.run(band);

    bool complete = true;
    auto job = [&](unsigned i) {
        member& me = members[i];
        if (i != 0) {
            // A helper: takes pieces while there are any, waits for the next slice.
            std::uint32_t seen = w.news.load(std::memory_order_acquire);
            while (!w.over.load(std::memory_order_acquire)) {
                if (work(me)) continue;
                seen = wait_until(w.news, [seen](std::uint32_t v) { return v != seen; });
            }
            return;
        }
        // The caller: helps, plots slice after slice, reports it and opens the next.
        const auto tell = [&] {
            w.news.fetch_add(1, std::memory_order_release);
            w.news.notify_all();
        };
        w.open.store(static_cast<std::int64_t>(std::min(gr, depth)) * gr,
                     std::memory_order_release);
        tell();
        for (int sn = 0; sn < gr; ++sn) {
            const int b = sn % depth;
            for (int spin = 0; w.rows_done[b].rows.load(std::memory_order_acquire) < gr;)
                if (!work(me)) relax(spin++);
            for (member& m : members) {
                for (const plot p : m.plots[b]) {
                    const std::uint32_t at = p & 0xFFFFFF;
                    // Front first, a helper may have seen a pixel still open that a
                    // slice nearer the front has painted since.
                    if (front && !cover->paint_pixel(at)) continue;
                    s.pixels[at] = static_cast<std::uint8_t>(p >> 24);
                }
                m.plots[b].clear();
            }
            w.rows_done[b].rows.store(0, std::memory_order_relaxed);  // now for slice sn + depth
            if (done && !done(sn)) {
                complete = false;
                break;
            }
            if (sn + depth < gr) {
                w.open.store(static_cast<std::int64_t>(sn + depth + 1) * gr,
                             std::memory_order_release);
                tell();
            }
        }
        w.over.store(true, std::memory_order_release);
        tell();
    };
    team.run(job);
    return complete;
}

bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            unsigned threads, const slice_done& done, slice_order order) {
    workers team(threads);
    return render(g, o, inskin, outskin, s, team, done, {}, order);
}

}  // namespace fourd
