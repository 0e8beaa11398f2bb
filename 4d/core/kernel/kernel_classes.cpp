// The vector kernel's classes of a block's points (solid, count equal to the limit) and the
// first step's grid, once per instruction set; core/kernel/kernel_simd.cpp chooses among them and
// describes the design. The counts are in core/kernel/kernel_counts.cpp, so that the two halves of
// the kernel compile side by side.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/kernel/kernel_classes.cpp"
#include "core/kernel/kernel_targets.hpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "core/kernel/kernel_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace fourd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Stores the first k of a vector's lanes (all of them when k covers the vector).
template <class T>
HWY_INLINE void store_part(VT<T> v, T* HWY_RESTRICT p, std::size_t k) {
    const DT<T> d;
    if (k >= hn::Lanes(d)) {
        hn::StoreU(v, d, p);
    } else {
        T rest[hn::MaxLanes(d)];
        hn::StoreU(v, d, rest);
        std::copy(rest, rest + k, p);
    }
}

// One coordinate of a row of a block, a vector at a time: loaded per column, or the same

template <class T>
void RowsOf(const block_coordinate<T>& ar_, const block_coordinate<T>& ai_, start_point start,
            a_grid<T>& a, std::size_t r0, std::size_t r1) {
    using N = numbers<T>;
    const DT<T> d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t m = a.run;
    const VT<T> zero = hn::Zero(d);
    for (std::size_t r = r0; r < r1; ++r) {
        const row_coordinate<T> ar(ar_, r, 0), ai(ai_, r, 0);
        // A row's last vector stores only the row's part: the next row may be another
        // thread's.
        for (std::size_t j = 0; j < m; j += lanes) {
            const VT<T> var = ar.at(j), vai = ai.at(j);
            const VT<T> ar2 = ar.square_at(j), ai2 = ai.square_at(j);
            // z0 = -a (+a) has the squares of a.
            VT<T> zr = start_of<T>(var, start), zi = start_of<T>(vai, start);
            N::step(zr, zi, ar2, ai2, N::help(var, vai), N::ahelp(ar2, ai2), zero, zero);
            const std::size_t at = r * m + j;
            store_part<T>(zr, a.zr1.get() + at, m - j);
            store_part<T>(zi, a.zi1.get() + at, m - j);
        }
    }
}

void RowsFix(const block_coordinate<fix13>& ar, const block_coordinate<fix13>& ai,
             start_point start, a_grid<fix13>& a, std::size_t r0, std::size_t r1) {
    RowsOf<fix13>(ar, ai, start, a, r0, r1);
}
#if HWY_HAVE_FLOAT64
void RowsF64(const block_coordinate<double>& ar, const block_coordinate<double>& ai,
             start_point start, a_grid<double>& a, std::size_t r0, std::size_t r1) {
    RowsOf<double>(ar, ai, start, a, r0, r1);
}
#endif

// Makes passes first ... last on the vectors at i, i + lanes, ... and packs the survivors
// at w. With kConstB, b is br, bi for every orbit.
template <class T, bool kConstB, std::size_t kVectors>
HWY_INLINE void round(const orbits<T>& o, std::size_t i, std::size_t n, std::size_t& w,
                      int first, int last, int tests, VT<T> cbr, VT<T> cbi) {
    using N = numbers<T>;
    using V = VT<T>;
    const DT<T> d;
    const hn::RebindToSigned<DT<T>> di;
    const std::size_t lanes = hn::Lanes(d);
    orbit_vectors<T, kVectors> v;
    v.template load<kConstB>(o, i, n, cbr, cbi);
    auto& [zr, zi, help, ahelp, br, bi, alive] = v;
    for (int p = first; p <= last; ++p) {
        for (std::size_t k = 0; k < kVectors; ++k) {
            const V zr2 = N::square(zr[k]), zi2 = N::square(zi[k]);
            alive[k] = hn::And(alive[k], N::inside(zr2, zi2));
            if (p < tests) N::step(zr[k], zi[k], zr2, zi2, help[k], ahelp[k], br[k], bi[k]);
        }
    }
    for (std::size_t k = 0; k < kVectors; ++k) {
        const auto id = hn::LoadU(di, o.id + i + k * lanes);
        w += o.template keep<kConstB>(alive[k], zr[k], zi[k], help[k], ahelp[k], br[k], bi[k], id, w);
    }
}


// All ones when b, else none.
constexpr std::uint64_t all_if(bool b) { return b ? ~std::uint64_t{0} : 0; }

// The classes of the points of block b, as bits (class_bits): the survivors of test
// outskin - 1 are solid, those of the last test equal inskin. Points without a wanted bit
// are left out. kGrid: the first step comes from the block's grid; kConstB: b is the same
// for every point of the block.
template <class T, bool kGrid, bool kConstB, a_layout kLayout>
void ClassesOf(const kernel_block<T>& b, std::int16_t inskin, std::int16_t outskin,
               orbit_arrays<T>& s, class_bits classes, point_mask wanted) {
    using N = numbers<T>;
    using V = VT<T>;
    using M = MT<T>;
    using TI = id_of<T>;
    const DT<T> d;
    const hn::RebindToSigned<DT<T>> di;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t m = b.cols;
    const std::size_t rows = b.rows;
    const std::size_t total = m * rows;
    // Passes whose escape test matters; none when inskin <= 1 (every count is 1).
    const int tests = inskin - 1;
    if (tests <= 0 || total == 0) {
        const std::uint8_t c = class_of(1, inskin, outskin);
        std::fill(classes.solid, classes.solid + rows * classes.stride, all_if(c & solid_bit));
        std::fill(classes.equal, classes.equal + rows * classes.stride, all_if(c & equal_bit));
        return;
    }
    // Tests an orbit survives to become solid (count >= outskin).
    const int solid_tests = std::max(0, outskin - 1);

    // Room for whole groups of vectors side by side past the end.
    const std::size_t room = total + side_by_side * lanes;
    if (s.zr.size() < room) reserve_scratch(s, total);
    const orbits<T> o{s.zr.data(), s.zi.data(), s.help.data(), s.ahelp.data(),
                      s.br.data(), s.bi.data(), s.id.data()};
    // An orbit's id: its bit in the classes.
    const std::size_t id_row = classes.stride * 64;

    const auto iota = hn::Iota(di, 0);
    const V limit = hn::Set(d, static_cast<T>(inskin)), vout = hn::Set(d, static_cast<T>(outskin));
    const int fused = std::min(tests, first_passes);
    // The classes of the counts 1 and 2 and of the orbits still running after the first
    // passes: solid already if they have survived enough tests; equal to inskin only
    // once they survive the last.
    const std::uint64_t solid1 = all_if(1 >= outskin), equal1 = all_if(1 == inskin);
    const std::uint64_t solid2 = all_if(2 >= outskin), equal2 = all_if(2 == inskin);
    const std::uint64_t solid_running = all_if(fused >= solid_tests);
    // Lane l stands for bit l of a row's wanted bits (vectors never straddle a word).
    static_assert(64 % max_lanes<T> == 0 || max_lanes<T> > 64);
    alignas(64) static constexpr TI lane_bit_table[16] = {
        1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    const auto lane_bit = hn::LoadU(di, lane_bit_table);
    const std::uint64_t lane_bits =
        lanes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lanes) - 1;

    // The first passes on every point. The classes are written here for every word: of
    // the pass that found a point outside, or of the orbits still running.
    std::size_t n = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const row_coordinate<T> ar(b.ar, r, 0), ai(b.ai, r, 0), br(b.br, r, 0), bi(b.bi, r, 0);
        const T* HWY_RESTRICT zr1 = nullptr;
        const T* HWY_RESTRICT zi1 = nullptr;
        if constexpr (kGrid) {
            const std::size_t at = (b.row0 + r) * b.grid->run + b.col0;
            zr1 = b.grid->zr1.get() + at;
            zi1 = b.grid->zi1.get() + at;
        }
        // 64 points at a time, each word of the classes made whole.
        for (std::size_t j0 = 0; j0 < m; j0 += 64) {
            std::uint64_t solid_word = 0, equal_word = 0;
            for (std::size_t j = j0; j < std::min(m, j0 + 64); j += lanes) {
                std::uint64_t w = lane_bits;
                if (wanted.bits) w &= wanted.bits[r * wanted.stride + j / 64] >> (j % 64);
                if (j + lanes > m) w &= (std::uint64_t{1} << (m - j)) - 1;
                // Points nobody looks at are left out; their classes may be anything.
                if (w == 0) continue;
                const M want =
                    hn::RebindMask(d, hn::TestBit(hn::Set(di, static_cast<TI>(w)), lane_bit));
                const V ar2 = a_square_at<kLayout, 0>(ar, j), ai2 = a_square_at<kLayout, 1>(ai, j);
                // Pass 1 tests z0, whose squares are those of a.
                const M inside1 = N::inside(ar2, ai2);
                V count = hn::IfThenElse(inside1, limit, hn::Set(d, T{1}));
                M alive = hn::And(want, inside1);
                if (tests >= 2) {
                    // Pass 2 tests z1. Half of all points leave here, most of them in whole
                    // vectors: the step after it waits until one stays.
                    const V vbr = kConstB ? br.same : br.at(j), vbi = kConstB ? bi.same : bi.at(j);
                    V zr, zi, help, ahelp;
                    if constexpr (kGrid) {
                        zr = hn::Add(hn::LoadU(d, zr1 + j), vbr);
                        zi = hn::Add(hn::LoadU(d, zi1 + j), vbi);
                    } else {
                        const V var = a_at<kLayout, 0>(ar, j), vai = a_at<kLayout, 1>(ai, j);
                        help = N::help(var, vai);
                        ahelp = N::ahelp(ar2, ai2);
                        zr = start_of<T>(var, b.start);
                        zi = start_of<T>(vai, b.start);
                        N::step(zr, zi, ar2, ai2, help, ahelp, vbr, vbi);
                    }
                    const V zr2 = N::square(zr), zi2 = N::square(zi);
                    const M inside = N::inside(zr2, zi2);
                    count = hn::IfThenElse(hn::AndNot(inside, alive), hn::Set(d, T{2}), count);
                    alive = hn::And(alive, inside);
                    if (tests > fused && !hn::AllFalse(d, alive)) {
                        if constexpr (kGrid) {
                            // Cheaper made again than fetched from memory.
                            help = N::help(a_at<kLayout, 0>(ar, j), a_at<kLayout, 1>(ai, j));
                            ahelp = N::ahelp(ar2, ai2);
                        }
                        N::step(zr, zi, zr2, zi2, help, ahelp, vbr, vbi);
                        const auto id =
                            hn::Add(iota, hn::Set(di, static_cast<TI>(r * id_row + j)));
                        n += o.template keep<kConstB>(alive, zr, zi, help, ahelp, vbr, vbi, id, n);
                    }
                }
                std::uint64_t sb, eb;
                if (tests > fused) {
                    // Every count is 1, 2 or still running. Integer lanes choose the classes
                    // by blends, which are cheaper than the mask logic that doubles need.
                    if constexpr (std::is_same_v<T, fix13>) {
                        const auto all = [&](std::uint64_t b) { return hn::Set(d, b ? -1 : 0); };
                        sb = bits_of<T>(hn::MaskFromVec(hn::IfThenElse(
                            alive, all(solid_running), hn::IfThenElse(inside1, all(solid2), all(solid1)))));
                        eb = bits_of<T>(hn::MaskFromVec(hn::IfThenZeroElse(
                            alive, hn::IfThenElse(inside1, all(equal2), all(equal1)))));
                    } else {
                        const std::uint64_t running = bits_of<T>(alive), past1 = bits_of<T>(inside1);
                        sb = (running & solid_running) |
                             (~running & ((past1 & solid2) | (~past1 & solid1)));
                        eb = ~running & ((past1 & equal2) | (~past1 & equal1));
                    }
                } else {
                    sb = bits_of<T>(hn::Not(hn::Lt(count, vout)));
                    eb = bits_of<T>(hn::Eq(count, limit));
                }
                solid_word |= (sb & lane_bits) << (j % 64);
                equal_word |= (eb & lane_bits) << (j % 64);
            }
            classes.solid[r * classes.stride + j0 / 64] = solid_word;
            classes.equal[r * classes.stride + j0 / 64] = equal_word;
        }
    }

    // The further passes, packing the survivors in place: the write position never
    // passes the read position, so nothing is overwritten before it is read.
    const V cbr = hn::Set(d, b.br.value), cbi = hn::Set(d, b.bi.value);
    for (int first = fused + 1; first <= tests && n > 0;) {
        int last = first <= packed_passes ? first : std::min(tests, first + passes_per_round - 1);
        // The survivors of test solid_tests and of the last one are marked.
        const bool mark_solid = first <= solid_tests && solid_tests <= last;
        if (mark_solid) last = solid_tests;
        std::size_t w = 0;
        std::size_t i = 0;
        if (last > first)
            for (; i + side_by_side * lanes <= n; i += side_by_side * lanes)
                round<T, kConstB, side_by_side>(o, i, n, w, first, last, tests, cbr, cbi);
        else
            for (; i + 2 * lanes <= n; i += 2 * lanes)
                round<T, kConstB, 2>(o, i, n, w, first, last, tests, cbr, cbi);
        for (; i < n; i += lanes) round<T, kConstB, 1>(o, i, n, w, first, last, tests, cbr, cbi);
        n = w;
        const auto mark = [&](std::uint64_t* HWY_RESTRICT bits) {
            for (std::size_t k = 0; k < n; ++k) {
                const auto id = static_cast<std::uint64_t>(o.id[k]);
                bits[id / 64] |= std::uint64_t{1} << (id % 64);
            }
        };
        if (mark_solid) mark(classes.solid);
        if (last == tests) mark(classes.equal);
        first = last + 1;
    }
}

// The variant for a block: with its grid, or with b the same for all, or neither; a in
// one of the usual layouts or any.
template <class T, bool kGrid, bool kConstB>
void ClassesLaid(const kernel_block<T>& b, std::int16_t inskin, std::int16_t outskin,
                 orbit_arrays<T>& s, class_bits classes, point_mask wanted) {
    switch (layout_of(b)) {
        case a_layout::ar_cols:
            return ClassesOf<T, kGrid, kConstB, a_layout::ar_cols>(b, inskin, outskin, s, classes, wanted);
        case a_layout::ai_cols:
            return ClassesOf<T, kGrid, kConstB, a_layout::ai_cols>(b, inskin, outskin, s, classes, wanted);
        case a_layout::any: break;
    }
    ClassesOf<T, kGrid, kConstB, a_layout::any>(b, inskin, outskin, s, classes, wanted);
}

template <class T>
void ClassesAny(const kernel_block<T>& b, std::int16_t inskin, std::int16_t outskin,
                orbit_arrays<T>& s, class_bits classes, point_mask wanted) {
    const bool const_b = b.br.constant() && b.bi.constant();
    if (b.grid && const_b) {
        ClassesLaid<T, true, true>(b, inskin, outskin, s, classes, wanted);
    } else if (const_b) {
        ClassesLaid<T, false, true>(b, inskin, outskin, s, classes, wanted);
    } else {
        ClassesOf<T, false, false, a_layout::any>(b, inskin, outskin, s, classes, wanted);
    }
}

void ClassesFix(const kernel_block<fix13>& b, std::int16_t inskin, std::int16_t outskin,
                kernel_scratch& s, class_bits classes, point_mask wanted) {
    ClassesAny<fix13>(b, inskin, outskin, s.fix, classes, wanted);
}
#if HWY_HAVE_FLOAT64
void ClassesF64(const kernel_block<double>& b, std::int16_t inskin, std::int16_t outskin,
                kernel_scratch& s, class_bits classes, point_mask wanted) {
    ClassesAny<double>(b, inskin, outskin, s.f64, classes, wanted);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace fourd
HWY_AFTER_NAMESPACE();
