// The fast walk: the screen of `traverse`, pixel for pixel, from the vector kernel on a team.
//
// Three layers, each named for how much it handles:
// - render() prepares what every piece shares (the coordinates of the axes, the first steps,
//   the map of painted rays), makes a team_walk (the caller allocates the members'
//   buffers: reserve_room) and runs it on the team in one job: the first slices open at
//   once, each thread fills its own buffers (set_up), the threads share out the bands of
//   the first steps, then walk.
//   team_walk keeps scheduling (which thread takes which rows: row_dealer.hpp), ordering
//   (the caller alone puts slice after slice onto the screen and reports it: lead) and
//   sinking (onto_screen, into_notes) apart; its thread rules are written above it;
// - shade_piece() does a few rows of one slice: which pixels may still change (projection,
//   cover map), the kernel on the voxels that make them, the shading of each row;
// - the kernel (core/kernel/kernel_simd) and the run shading (run_shading.hpp) do one block and one
//   row.
// The slices reach the screen in the walk's order. Alone, the caller plots as it goes. In a
// team, the pieces of the oldest slice in flight, once every slice before it is on the
// screen and reported (the direct slice), plot straight onto it (no other slice has their
// pixels); the pieces of later slices note their pixels, and when their slice's turn comes
// the notes go onto the screen, each thread's by itself or by the caller, before the caller
// reports the slice. A display is told only between slices, when nothing writes to the
// screen. The notes are bounded: a thread whose notes of a slice are full waits for that
// slice to become direct.
//
// Front first (files) the walk takes the slices from z = gr - 1 down to 0 and paints each
// pixel only once, by the slice nearest the front that plots it: the last one to paint it
// in the painter's order. A voxel whose own pixel and the next two are painted already cannot
// change the picture and is not computed. Back first (a window) every slice paints over the
// ones before it, as the picture grows.
//
// Measured with GCC 12.2 on AMD EPYC (Zen 3, Zen 4): pieces of about 8192 voxels keep the
// vectors full while the long orbits run and stay in the caches; against 2048 they made the
// typical picture at gr = 350 front first 9 % (20/12) and 20 % (200/150) faster on one thread,
// and 10-20 % faster on 15 (512: 40 % slower; 16384: no faster). Two slices open at a time, up
// to four for larger teams (in a web page 16: row_dealer.hpp), keep a team of 15 busy while
// the caller plots; the members put their own notes of a finished slice onto the screen
// where they can (a team of 15 notes about 80000 pixels of that picture, and the caller
// alone took 2.3 ms of the 6.5 for them).
#include "classic/render.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "classic/cover_map.hpp"
#include "classic/projection.hpp"
#include "classic/row_dealer.hpp"
#include "classic/run_shading.hpp"
#include "core/kernel/kernel_simd.hpp"
#include "core/kernel/room.hpp"

namespace fourd {
namespace {

// Voxels per piece of work.
constexpr int piece_voxels = 8192;

// A pixel to plot: its offset on the canvas and, in the top four bits, its colour; front
// first, the number of its bit in the cover map too (cover_map::ray_bit), so that the caller
// marks it without finding its ray again.
struct plot {
    std::uint32_t at_colour;
    std::uint32_t bit;
};
constexpr int colour_shift = 28;

// On cache lines of its own: a thread changes its member all the time (the plots grow),
// and the next one's would move to and fro with it.
struct alignas(64) member {
    // Where its buffers are, once made (reserve_room); it goes last, after them.
    room space;
    kernel_scratch scratch;
    room_vector<span> pixels;  // per row of a piece: the voxels whose pixels are on the canvas
    // Per row of a piece, a word per 64 voxels: the classes, the pixels that may be
    // plotted, the voxels wanted for them; for both critical points the classes of the
    // second and the voxels wanted of it; and a row's pixels plotted.
    room_vector<std::uint64_t> solid, equal, open, wanted, solid2, equal2, wanted2, painted;
    room_vector<plot> plots[places_most];  // of the slices in flight, by place
    // How many plots has, to be read by other threads (and the owner for a slice it may see
    // a moment late): set after each piece, cleared with the plots.
    std::atomic<std::size_t> noted[places_most] = {};
    // The last slice whose notes of this member a thread has taken to put onto the screen.
    std::atomic<int> claimed{-1};
    // Whether its buffers are made (by its own thread, which may come late): before, it has
    // no notes, and no other thread touches them.
    std::atomic<bool> ready{false};
};

// The axes of a picture in the numbers of its computation, their squares, and the grids of
// first steps shared by all slices (one per critical point) where a depends on x and y only.
// Every line has 16 values more than the walk reads: the kernel loads whole vectors.
template <class T>
struct axes_of {
    axis_values<T> v;
    std::vector<T> x2;  // the squares of the x axis
    a_grid<T> grid[2];  // by start_point
    bool shared = false;
};

constexpr int vector_pad = 16;

template <class T>
std::vector<T> squares(const std::vector<T>& v) {
    std::vector<T> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if constexpr (std::is_same_v<T, fix13>) {
            r[i] = prod(v[i], v[i]);
        } else {
            r[i] = v[i] * v[i];
        }
    }
    return r;
}

std::vector<start_point> starts_of(critical_set set) {
    switch (set) {
        case critical_set::minus: return {start_point::minus};
        case critical_set::plus: return {start_point::plus};
        case critical_set::both: break;
    }
    return {start_point::minus, start_point::plus};
}

// What every piece of one picture reads.
struct walk {
    const sampling& sm;
    int gr;
    projection proj;
    axes_of<fix13> fix;
    axes_of<double> f64;
    std::vector<start_point> starts;
    cover_map* cover = nullptr;  // front first: the pixels painted so far

    int z_of(int n) const { return cover ? gr - 1 - n : n; }
};

// The block of rows y0 ... y0 + rows - 1 of slice z, columns c0 ... c0 + cols - 1, from
// the critical point `start`.
template <class T>
kernel_block<T> block_of(const walk& wk, const axes_of<T>& ax, start_point start, int z, int y0,
                         int rows, int c0, int cols) {
    kernel_block<T> b;
    std::array<block_coordinate<T>*, 4> c = {&b.ar, &b.ai, &b.br, &b.bi};
    const auto& along = wk.sm.axes.along;
    block_coordinate<T>& x = *c[static_cast<int>(along[0])];
    x.cols = ax.v.x.data() + c0;
    x.cols_sq = ax.x2.data() + c0;
    block_coordinate<T>& y = *c[static_cast<int>(along[1])];
    y.rows = ax.v.y.data() + y0;
    c[static_cast<int>(along[2])]->value = ax.v.z[static_cast<std::size_t>(z)];
    c[static_cast<int>(wk.sm.axes.held())]->value = ax.v.held;
    b.rows = static_cast<std::size_t>(rows);
    b.cols = static_cast<std::size_t>(cols);
    b.start = start;
    if (ax.shared) {
        b.grid = &ax.grid[static_cast<int>(start)];
        b.row0 = static_cast<std::size_t>(y0);
        b.col0 = static_cast<std::size_t>(c0);
    }
    return b;
}

// The classes of a piece's window for the picture's set: of one critical point, or where
// both orbits stay, the classes of both at once (the smaller count: solid and equal where
// both are), the second computed only where the first can still be either.
template <class T>
void classes_of(const walk& wk, const axes_of<T>& ax, member& me, int z, int y0, int rows, int c0,
                int cols, int words) {
    const std::size_t stride = static_cast<std::size_t>(words);
    const std::size_t n = static_cast<std::size_t>(rows) * stride;
    const class_bits first{me.solid.data(), me.equal.data(), stride};
    kernel_classes(block_of(wk, ax, wk.starts[0], z, y0, rows, c0, cols), wk.sm.inskin,
                   wk.sm.outskin, me.scratch, first, {me.wanted.data(), stride});
    if (wk.starts.size() == 1) return;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        me.wanted2[i] = me.wanted[i] & (me.solid[i] | me.equal[i]);
        any = any || me.wanted2[i];
    }
    if (!any) return;
    const class_bits second{me.solid2.data(), me.equal2.data(), stride};
    kernel_classes(block_of(wk, ax, wk.starts[1], z, y0, rows, c0, cols), wk.sm.inskin,
                   wk.sm.outskin, me.scratch, second, {me.wanted2.data(), stride});
    for (std::size_t i = 0; i < n; ++i) {
        me.solid[i] &= me.solid2[i];
        me.equal[i] &= me.equal2[i];
    }
}

// Makes the lines of the axes, and the grids where a depends on x and y only and they fit.
template <class T>
void prepare_axes(const walk& wk, axes_of<T>& ax, const axis_values<T>& v, render_limits limits) {
    ax.v = v;
    ax.x2 = squares(ax.v.x);
    const auto& along = wk.sm.axes.along;
    const auto is_a = [](coordinate c) { return c == coordinate::ar || c == coordinate::ai; };
    const std::int64_t bytes = static_cast<std::int64_t>(wk.gr + 1) * wk.gr * 2 *
                               static_cast<std::int64_t>(sizeof(T) * wk.starts.size());
    ax.shared = is_a(along[0]) && is_a(along[1]) && bytes <= limits.shared_grid_bytes;
    if (!ax.shared) return;
    for (const start_point st : wk.starts)
        prepare_a_frame(static_cast<std::size_t>(wk.gr) + 1, static_cast<std::size_t>(wk.gr),
                        ax.grid[static_cast<int>(st)]);
}

// Makes the first steps of rows r0 ... r1 - 1 of the grids.
template <class T>
void prepare_grid_rows(const walk& wk, axes_of<T>& ax, std::size_t r0, std::size_t r1) {
    if (!ax.shared) return;
    block_coordinate<T> x, y;
    x.cols = ax.v.x.data();
    x.cols_sq = ax.x2.data();
    y.rows = ax.v.y.data();
    const bool x_is_ar = wk.sm.axes.along[0] == coordinate::ar;
    for (const start_point st : wk.starts)
        prepare_a_rows(x_is_ar ? x : y, x_is_ar ? y : x, st, ax.grid[static_cast<int>(st)], r0, r1);
}

// Bits lo ... hi of a row of `words` words.
void span_bits(span s, int words, std::uint64_t* out) {
    for (int i = 0; i < words; ++i) {
        const int from = std::max(s.lo - 64 * i, 0), to = std::min(s.hi - 64 * i + 1, 64);
        out[i] = from >= to ? 0
                            : (to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1) &
                                  (~std::uint64_t{0} << from);
    }
}

// Calls give(v, n) for every buffer of me and the values it holds, n, for pieces of `rows`
// rows of `words` words and `voxels` voxels. The orbits have reserve_scratch's room past the
// end: four vectors of at most 16 lanes (more would only make it allocate again).
template <class Give>
void each_buffer(member& me, int rows, int words, std::size_t voxels, precision numbers, bool notes,
                 Give&& give) {
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(words);
    for (auto* v : {&me.solid, &me.equal, &me.open, &me.wanted, &me.solid2, &me.equal2, &me.wanted2})
        give(*v, n);
    give(me.painted, static_cast<std::size_t>(words));
    give(me.pixels, static_cast<std::size_t>(rows));
    const auto orbits = [&](auto& s) {
        const std::size_t points = voxels + 4 * 16;
        for (auto* v : {&s.zr, &s.zi, &s.help, &s.ahelp, &s.br, &s.bi}) give(*v, points);
        give(s.id, points);
    };
    if (numbers == precision::fix13) {
        orbits(me.scratch.fix);
    } else {
        orbits(me.scratch.f64);
    }
    if (notes)
        for (auto& p : me.plots) give(p, voxels);
}

// Room for every buffer of me for pieces of `rows` rows of `words` words and `voxels`
// voxels, allocated and not touched: the caller does it for the team before the walk (for
// as many members as run at once), the threads then only fill their own memory (fit,
// reserve_scratch), each at once. Fifteen
// threads allocating their buffers at once from the one heap waited for each other (its lock,
// held while it grows and while the page of each new block's head is faulted in): in a new
// process at gr = 350 a member's set-up took 2.1 ms (a test build with timers: median of the
// members' means), 0.2 ms so, after 0.6 to 1 ms of the caller's before the job. The rooms
// made while the members start (by the caller, or by a member that comes first) were
// slower: the allocations met the members' first touches again. Each member's buffers are
// one block (core/kernel/room.hpp): the caller's part of making them was about 300 allocations.
void reserve_room(member& me, int rows, int words, std::size_t voxels, precision numbers, bool notes) {
    if (me.space.made()) return;
    std::size_t bytes = 0;
    each_buffer(me, rows, words, voxels, numbers, notes, [&](auto& v, std::size_t n) {
        bytes += room::share_of(n * sizeof(typename std::decay_t<decltype(v)>::value_type));
    });
    me.space = room(bytes);
    each_buffer(me, rows, words, voxels, numbers, notes, [&](auto& v, std::size_t n) {
        using vector = std::decay_t<decltype(v)>;
        v = vector(typename vector::allocator_type(&me.space));
        v.reserve(n);
    });
}

// Makes every buffer of me hold n values per row of `rows` rows.
void fit(member& me, int rows, int words) {
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(words);
    for (auto* v : {&me.solid, &me.equal, &me.open, &me.wanted, &me.solid2, &me.equal2, &me.wanted2})
        if (v->size() < n) v->resize(n);
    if (me.painted.size() < static_cast<std::size_t>(words)) me.painted.resize(words);
    if (me.pixels.size() < static_cast<std::size_t>(rows)) me.pixels.resize(rows);
}

// Rows pc.y0 ... of slice pc.n: calls plot(x, y, colour, bit) for every pixel they give that
// may still change, bit its bit in the cover map (front first); with paint, marks those
// pixels painted at once.
template <class Plot>
void shade_piece(const walk& wk, member& me, const piece& pc, bool paint, Plot&& plot) {
    const int z = wk.z_of(pc.n);
    // The window of the run that matters to any of the rows: their pixels on the canvas and
    // the two voxels before the first.
    int c0 = wk.gr, c1 = 0;
    for (int r = 0; r < pc.rows; ++r) {
        const span s = wk.proj.run_pixels(pc.y0 + r, z);
        assert(!s.empty());
        c0 = std::min(c0, std::max(0, s.lo - 2));
        c1 = std::max(c1, s.hi);
        me.pixels[r] = s;
    }
    const int cols = c1 - c0 + 1;
    const int words = (cols + 63) / 64;
    fit(me, pc.rows, words);
    const auto row = [&](room_vector<std::uint64_t>& v, int r) {
        return v.data() + static_cast<std::size_t>(r) * words;
    };

    // The pixels that may be plotted, and the voxels they need.
    std::uint64_t any = 0;
    for (int r = 0; r < pc.rows; ++r) {
        std::uint64_t* open = row(me.open, r);
        if (wk.cover) {
            wk.cover->open_pixels(pc.y0 + r, z, c0, words, open);
        } else {
            span_bits({me.pixels[r].lo - c0, me.pixels[r].hi - c0}, words, open);
            if (c0 == 0) open[0] &= ~std::uint64_t{1};  // nothing before voxel 0 is solid
        }
        wanted_voxels(open, words, row(me.wanted, r));
        for (int i = 0; i < words; ++i) any |= open[i];
    }
    if (!any) return;

    if (wk.sm.numbers == precision::fix13) {
        classes_of(wk, wk.fix, me, z, pc.y0, pc.rows, c0, cols, words);
    } else {
        classes_of(wk, wk.f64, me, z, pc.y0, pc.rows, c0, cols, words);
    }

    for (int r = 0; r < pc.rows; ++r) {
        const int y = pc.y0 + r;
        const std::int64_t bit0 = wk.cover ? wk.cover->ray_bit(y, z, c0) : 0;
        shade_run(row(me.solid, r), row(me.equal, r), row(me.open, r), words, wk.proj.place(c0, y, z),
                  [&](int x, int yy, int c, int v) { plot(x, yy, c, bit0 + v); },
                  paint ? me.painted.data() : nullptr);
        // Alone, this thread may mark the pixels at once: no other row of the slice has them.
        if (paint) wk.cover->paint(y, z, c0, words, me.painted.data());
    }
}

// The pixels of one piece, where they go. A piece of the direct slice (or any piece of a
// walk alone) plots straight onto the screen: no other piece running has its pixels (the
// rows of one slice lie on different lines of sight), and the notes of a slice go onto the
// screen only once all of its pieces are done and before the next slice is direct. Any other
// piece notes its pixels in its thread's notes of its slice.
struct onto_screen {
    screen& s;
    std::int16_t z;
    void operator()(int x, int y, int c, std::int64_t) const {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                               static_cast<std::size_t>(x);
        s.pixels[at] = static_cast<std::uint8_t>(c);
        if (!s.depth.empty()) s.depth[at] = z;
    }
};
struct into_notes {
    room_vector<plot>& plots;
    int width;
    void operator()(int x, int y, int c, std::int64_t bit) const {
        plots.push_back({static_cast<std::uint32_t>(y * width + x) | static_cast<std::uint32_t>(c) << colour_shift,
                         static_cast<std::uint32_t>(bit)});
    }
};

// One walk on a team, in three pieces:
// - scheduling: the dealer (row_dealer.hpp) hands the rows of the open slices out in pieces
//   to any thread that asks (work); a thread whose notes of a slice are full takes none of
//   it until it is direct, which bounds the notes.
// - ordering: the caller alone (lead) waits for the oldest open slice to be finished, opens
//   one more, has its notes put onto the screen (put_notes_on_screen: each member's by the
//   first thread to claim them, the member itself between pieces or the caller) and waits
//   for all of them, reports the slice and makes the next one direct. So the slices reach the
//   screen and the report in the walk's order whatever the timing.
// - sinking: onto_screen and into_notes above.
// Thread rules: the walk (but for the bands of the grids, each written by the thread that
// took it before any piece is taken: bands_done_ publishes them), the plan and
// the sizes are only read while the team runs; members_[i] is written by thread i, except the
// notes of a finished slice, which the thread that claimed them (member.claimed) reads and
// clears (dealer.done publishes them with the rows, dealer.finished sees them; put_ says when
// all are on the screen) before that slice's place among those in flight is opened again;
// complete_ is the caller's. The screen has one writer per pixel at a time (see onto_screen).
class team_walk {
public:
    team_walk(walk& wk, screen& s, workers& team, const slice_done& done, const render_options& o)
        : wk_(wk),
          s_(s),
          team_(team),
          done_(done),
          cancel_(o.cancel),
          plan_(wk.proj, [&wk](int n) { return wk.z_of(n); }),
          // A run shows at most a canvas width of pixels, or two per canvas row; pieces of rows
          // that wide hold about piece_voxels, and no more rows than a slice has (gr): the
          // buffers of a small picture stay small (at gr = 1 they were made for 2048 rows).
          shown_(std::min({wk.gr + 1, s.width, 2 * s.height}) + 2),
          most_rows_(std::clamp(piece_voxels / shown_, 1, wk.gr)),
          // The widest window of a piece (shade_piece): its pixels and two voxels before.
          widest_(std::min(wk.gr + 1, shown_ + 2 * most_rows_)),
          words_((widest_ + 63) / 64),
          voxels_(static_cast<std::size_t>(most_rows_) * static_cast<std::size_t>(widest_)),
          size_(static_cast<int>(team.size())),
          // In a page, as many open as keep its team going while one member is held back
          // (row_dealer.hpp): 16 took 0.2 % more voxels than 4 at gr = 350.
          depth_(size_ > 1 && page_in_flight > most_in_flight ? page_in_flight
                                                              : std::clamp(size_, 2, most_in_flight)),
          // A thread's notes of one slice, at most: the notes of a large canvas could be as
          // many as its pixels, for every slice in flight.
          notes_most_(std::max<std::size_t>(1, static_cast<std::size_t>(o.limits.notes_bytes) / sizeof(plot) /
                                                   static_cast<std::size_t>(size_ * (depth_ + 1)))),
          dealer_(plan_, size_, most_rows_, depth_),
          members_(team.size()) {
        // For as many as can run at once. A member beyond them (a team larger than the
        // processors) makes its own in its set-up, after the stacks of the threads made, so
        // that a team too large for the memory runs out of it as it always did.
        const std::size_t at_once = std::min<std::size_t>(members_.size(), processor_count());
        if (size_ > 1)
            for (std::size_t i = 0; i < at_once; ++i) make_room(members_[i]);
    }

    // Every thread first: its own member, in the room the caller made for it or its own.
    void set_up(unsigned i) {
        member& me = members_[i];
        make_room(me);
        fit(me, most_rows_, words_);
        if (wk_.sm.numbers == precision::fix13) {
            reserve_scratch(me.scratch.fix, voxels_);
        } else {
            reserve_scratch(me.scratch.f64, voxels_);
        }
        me.ready.store(true, std::memory_order_release);
    }

    // A member's room (reserve_room); nothing to do where it is made already.
    void make_room(member& me) {
        // Alone, the caller plots straight onto the screen and takes no notes.
        reserve_room(me, most_rows_, words_, voxels_, wk_.sm.numbers, size_ > 1);
    }

    // Then the first steps, in bands of rows of the grids taken by whichever thread comes
    // (so that the memory they touch first is spread over the team); returns once all are
    // made, or false if the walk ended before. A thread the system starts late finds the
    // bands made and walks: as one job of its own, with all threads waiting for the last
    // one, the set-up held the whole team up for a thread without a processor.
    bool make_grids() {
        for (int b; (b = next_band_.fetch_add(1, std::memory_order_relaxed)) < bands_;) {
            const std::size_t r0 = static_cast<std::size_t>(wk_.gr) * b / bands_;
            const std::size_t r1 = static_cast<std::size_t>(wk_.gr) * (b + 1) / bands_;
            if (wk_.sm.numbers == precision::fix13) {
                prepare_grid_rows(wk_, wk_.fix, r0, r1);
            } else {
                prepare_grid_rows(wk_, wk_.f64, r0, r1);
            }
            bands_done_.fetch_add(1, std::memory_order_release);
        }
        for (int spin = 0; bands_done_.load(std::memory_order_acquire) < bands_; relax(spin++))
            if (team_.failed() || dealer_.over()) return false;
        return true;
    }

    // The job: the caller leads, the others follow. However the caller leaves (by the last
    // slice, a stop or an exception), the walk ends: the others stop taking pieces.
    void walk_slices(unsigned i) {
        if (i != 0) {
            set_up(i);
            if (make_grids()) follow(members_[i]);
            return;
        }
        struct ending {
            row_dealer& dealer;
            ~ending() { dealer.end(); }
        } end{dealer_};
        // The first slices are open before the caller sets up: a member that has made its
        // own buffers and the grids walks, whatever holds the caller up (at gr = 350 a
        // team's first pieces waited up to 3.7 ms for it).
        dealer_.open_below(depth_);
        set_up(0);
        if (make_grids()) lead(members_[0]);
    }

    // Whether every slice is on the screen and reported: the caller's, after the team's job.
    bool complete() const { return complete_; }

private:
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    // Takes one piece of an open slice and plots or notes its pixels; false when none is
    // left that this thread may take.
    bool work(member& me) {
        piece pc;
        const auto may_take = [&](int n) {
            return size_ == 1 || n == dealer_.direct() ||
                   me.noted[dealer_.place(n)].load(std::memory_order_relaxed) < notes_most_;
        };
        if (cancelled() || !dealer_.take(pc, may_take)) return false;
        if (size_ == 1 || pc.n == dealer_.direct()) {
            shade_piece(wk_, me, pc, wk_.cover != nullptr,
                        onto_screen{s_, static_cast<std::int16_t>(wk_.z_of(pc.n))});
        } else {
            const int at = dealer_.place(pc.n);
            shade_piece(wk_, me, pc, false, into_notes{me.plots[at], s_.width});
            me.noted[at].store(me.plots[at].size(), std::memory_order_relaxed);
        }
        dealer_.done(pc);
        return true;
    }

    // The caller: helps with the pieces, and puts slice after slice onto the screen and
    // reports it.
    void lead(member& me) {
        for (int n = 0; n < plan_.slices(); ++n) {
            for (int spin = 0; !dealer_.finished(n);) {
                if (team_.failed()) return;  // a thread threw: team.run throws it
                if (cancelled()) {
                    complete_ = false;
                    return;
                }
                if (!work(me)) relax(spin++);
            }
            // One more slice for the team while this one goes onto the screen (it has a place
            // of its own): the news wakes the team, which then puts its notes first.
            start_putting(n);
            dealer_.open_below(n + depth_ + 1);
            put_notes_on_screen(n);
            dealer_.clear(n);
            if ((done_ && !done_(n)) || cancelled()) {
                complete_ = false;
                return;
            }
            dealer_.make_direct(n + 1);
        }
    }

    // The others: take pieces while there are any, wait for the next slice; between pieces,
    // put their own notes of a finished slice onto the screen before the caller does.
    void follow(member& me) {
        std::uint32_t seen = dealer_.news();
        while (!dealer_.over()) {
            help_put_on_screen(me);
            if (work(me)) continue;
            help_put_on_screen(me);
            seen = dealer_.wait_for_news(seen);
        }
    }

    // The caller, once slice n is finished: every member's notes of it onto the screen, each
    // by the first thread to claim them (the owner has them in its caches); returns once all
    // are there. The notes of one slice have pixels and ray rows of their own (the rows of a
    // slice lie on different lines of sight), so their threads write apart.
    void start_putting(int n) {
        put_.store(0, std::memory_order_relaxed);
        putting_.store(n, std::memory_order_release);
    }
    void put_notes_on_screen(int n) {
        for (auto m = members_.rbegin(); m != members_.rend(); ++m)
            if (claim(*m, n)) put_notes(*m, n);
        for (int spin = 0; put_.load(std::memory_order_acquire) < size_;) relax(spin++);
    }
    // A member of the team, between pieces: its own notes of the slice going onto the screen.
    void help_put_on_screen(member& me) {
        const int n = putting_.load(std::memory_order_acquire);
        if (n >= 0 && claim(me, n)) put_notes(me, n);
    }
    static bool claim(member& m, int n) {
        int c = m.claimed.load(std::memory_order_relaxed);
        return c < n && m.claimed.compare_exchange_strong(c, n, std::memory_order_acq_rel);
    }
    void put_notes(member& m, int n) {
        if (!m.ready.load(std::memory_order_acquire)) {  // a member not set up has no notes
            put_.fetch_add(1, std::memory_order_release);
            return;
        }
        const auto z = static_cast<std::int16_t>(wk_.z_of(n));
        const int at = dealer_.place(n);
        for (const plot p : m.plots[at]) {
            const std::uint32_t pixel = p.at_colour & ((std::uint32_t{1} << colour_shift) - 1);
            // Front first, a thread may have seen a pixel still open that a slice nearer the
            // front has painted since.
            if (wk_.cover && !wk_.cover->paint_bit(p.bit)) continue;
            s_.pixels[pixel] = static_cast<std::uint8_t>(p.at_colour >> colour_shift);
            if (!s_.depth.empty()) s_.depth[pixel] = z;
        }
        m.plots[at].clear();
        m.noted[at].store(0, std::memory_order_relaxed);
        put_.fetch_add(1, std::memory_order_release);
    }

    walk& wk_;  // written only in make_grids: each band of the grids' rows by one thread
    screen& s_;
    workers& team_;
    const slice_done& done_;
    const std::atomic<bool>* cancel_;
    const row_plan plan_;
    const int shown_, most_rows_, widest_, words_;
    const std::size_t voxels_;
    const int size_, depth_;
    const std::size_t notes_most_;
    row_dealer dealer_;
    std::vector<member> members_;
    // The slice whose notes go onto the screen (the last one that did), and how many
    // members' notes of it are there.
    alignas(64) std::atomic<int> putting_{-1};
    alignas(64) std::atomic<int> put_{0};
    // The bands of the grids: the next to take, how many are made.
    const int bands_ = 4 * size_;
    alignas(64) std::atomic<int> next_band_{0};
    alignas(64) std::atomic<int> bands_done_{0};
    bool complete_ = true;
};

}  // namespace

// The work is about voxels × passes per voxel, the voxels at most gr³ and gr per pixel (a
// line of sight holds at most gr); front first the passes per voxel are about 3.9 at 20/12
// and 12.6 at 200/150 at gr = 350 (picture_bench: 1.69e8 and 5.4e8 passes for 4.3e7 voxels),
// about 2 + max(inskin, outskin) / 16. One thread makes about 4e9 passes a second (AVX-512),
// and each thread of a team costs about 0.14 ms of the command's wall time (a team of 15 at
// resolution 1: 6.1 ms against 4.2 ms alone). n threads then take W / (n r) + n c, least
// at n = sqrt(W / (r c)); taken with half that cost, since more threads cost less than too
// few when the estimate is off.
unsigned threads_worth(const sampling& sm, unsigned most) {
    if (most == 0) most = processor_count();
    const double gr = std::max<int>(sm.gr(), 0);
    if (sm.inskin >= 1 && sm.outskin > sm.inskin) return 1;  // nothing is computed
    const double pixels = static_cast<double>(sm.size.width) * static_cast<double>(sm.size.height);
    const double voxels = std::min(gr * gr * gr, gr * pixels);
    const double passes = voxels * (2 + std::max<int>(sm.inskin, sm.outskin) / 16.0) *
                          (sm.set == critical_set::both ? 2 : 1);
    constexpr double rate = 4e9, cost = 0.07e-3;
    const double n = std::sqrt(passes / (rate * cost));
    return n >= most ? most : std::max(1u, static_cast<unsigned>(n + 0.5));
}

bool render(const sampling& sm, screen& s, workers& team, const slice_done& done,
            const render_options& o) {
    const int gr = sm.gr();
    if (gr <= 0) return true;

    // With inskin >= 1 no count reaches an outskin above it: nothing is ever plotted.
    if (sm.inskin >= 1 && sm.outskin > sm.inskin) {
        for (int n = 0; n < gr; ++n)
            if (done && !done(n)) return false;
        return true;
    }
    // Only for origins the program never makes and cubes of more than 16383 voxels a side.
    if (!exact_on_canvas(gr, sm.o, s.width, s.height)) return traverse(sm, s, done);

    walk wk{sm, gr, projection(gr, sm.o, s.width, s.height), {}, {}, starts_of(sm.set), nullptr};
    // The values of the axes, as the reference walk has them.
    if (sm.numbers == precision::fix13) {
        prepare_axes(wk, wk.fix, values_of(sm.fix, vector_pad), o.limits);
    } else {
        prepare_axes(wk, wk.f64, values_of(sm.f64, vector_pad), o.limits);
    }
    std::optional<cover_map> cover;
    if (o.order == slice_order::front_first) wk.cover = &cover.emplace(wk.proj);

    team_walk tw(wk, s, team, done, o);
    // What a thread throws ends the walk and comes out of run.
    auto walk_slices = [&](unsigned i) { tw.walk_slices(i); };
    team.run(walk_slices);
    return tw.complete();
}

bool render(const sampling& sm, screen& s, workers& team, const slice_done& done,
            render_limits limits, slice_order order) {
    render_options o;
    o.limits = limits;
    o.order = order;
    return render(sm, s, team, done, o);
}

bool render(const sampling& sm, screen& s, unsigned threads, const slice_done& done,
            slice_order order) {
    workers team(threads);
    return render(sm, s, team, done, {}, order);
}

bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            workers& team, const slice_done& done, render_limits limits, slice_order order) {
    sampling sm = sampling_of(g, inskin, outskin);
    sm.o = o;
    sm.size = {s.width, s.height};
    return render(sm, s, team, done, limits, order);
}

}  // namespace fourd
