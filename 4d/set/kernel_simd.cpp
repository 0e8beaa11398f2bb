// The vector kernel, compiled once per instruction set and chosen at run time, for fixed
// point (32-bit lanes) and for double precision (64-bit lanes) alike.
//
// The count is min(E, inskin), where E is the first pass whose escape test (on the
// squares from before that pass) finds |z|^2 >= 4. So only the escape tests of passes
// 1 ... inskin - 1 decide anything; an orbit that survives them all counts inskin.
// Pass 1 tests z0 = -a (or +a), whose squares are those of a; the step after it depends
// on a alone and b is added after its last rounding, so where a block's a lies on a grid
// that every slice shares the first step comes from the a_grid. The orbits of a block
// then run pass by pass: after each pass the ones still inside are packed to the front of
// the arrays, so no lane waits for an orbit that runs long. Shading needs only two bits of
// a count, so no count is kept: the survivors of two tests are marked, of test
// outskin - 1 (solid) and of the last (count inskin).
//
// Exactness: fixed-point lanes wrap at 32 bits as the reference does (low products,
// arithmetic shifts); double lanes make every operation of the reference in its order,
// one IEEE operation each, and the library is built with -ffp-contract=off so that no
// compiler fuses a product into a sum (GCC 12 would, for Highway's vector operators).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "set/kernel_simd.cpp"
#if defined(__wasm__)
// For the web page also Highway's portable target, for the double lanes (see the
// variants): on WebAssembly all attainable targets are WASM and EMU128.
#define HWY_COMPILE_ALL_ATTAINABLE
#endif
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "set/kernel_simd.hpp"

HWY_BEFORE_NAMESPACE();
namespace fourd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class T>
using DT = hn::ScalableTag<T>;
template <class T>
using VT = hn::Vec<DT<T>>;
template <class T>
using MT = hn::Mask<DT<T>>;

// The arithmetic of one pass in lanes of T: squares, the terms that depend on a alone, the
// step, the escape test.
template <class T>
struct numbers;

template <>
struct numbers<fix13> {
    using V = VT<fix13>;
    using M = MT<fix13>;
    static fix13 square(fix13 v) { return fourd::prod(v, v); }
    // Lane arithmetic wraps at 32 bits; ShiftRight of signed lanes fills the sign.
    static HWY_INLINE V times3(V v) { return hn::Add(hn::ShiftLeft<1>(v), v); }
    static HWY_INLINE V rescale(V p) { return hn::ShiftRight<rescale_shift>(p); }
    static HWY_INLINE V square(V v) { return rescale(hn::Mul(v, v)); }
    // help = rescale(mul(mul(ar, ai), 6)); ahelp = mul(3, ahelp1).
    static HWY_INLINE V help(V ar, V ai) {
        return rescale(times3(hn::ShiftLeft<1>(hn::Mul(ar, ai))));
    }
    static HWY_INLINE V ahelp(V ar2, V ai2) { return times3(hn::Sub(ar2, ai2)); }
    static HWY_INLINE M inside(V zr2, V zi2) {
        return hn::Lt(hn::Add(zr2, zi2), hn::Set(DT<fix13>(), escape_bound));
    }
    // One orbit step. Rearranged within each rescale, exactly modulo 2^32, with
    // sum = zr2 + zi2:
    //   zr2 - mul(3, zi2 + ahelp1)       = sum - 4 zi2 - ahelp        =: tr
    //   zi2 - mul(3, zr2 + ahelp2)       = zi2 - 3 zr2 + ahelp = -(2 sum + tr)
    //   mul(-zi, that) - mul(zr, help)   = zi (2 sum + tr) - zr help
    static HWY_INLINE void step(V& zr, V& zi, V zr2, V zi2, V help, V ahelp, V br, V bi) {
        const V sum = hn::Add(zr2, zi2);
        const V tr = hn::Sub(hn::Sub(sum, hn::ShiftLeft<2>(zi2)), ahelp);
        const V nti = hn::Add(hn::ShiftLeft<1>(sum), tr);
        const V re = rescale(hn::Add(hn::Mul(zr, tr), hn::Mul(zi, help)));
        const V im = rescale(hn::Sub(hn::Mul(zi, nti), hn::Mul(zr, help)));
        zr = hn::Add(re, br);
        zi = hn::Add(im, bi);
    }
};

#if HWY_HAVE_FLOAT64  // not on WebAssembly with Highway 1.0.3: see the variants below
template <>
struct numbers<double> {
    using V = VT<double>;
    using M = MT<double>;
    static double square(double v) { return v * v; }
    static HWY_INLINE V square(V v) { return hn::Mul(v, v); }
    // help = (ar ai) 6; ahelp = ahelp1 = ar2 - ai2 (ahelp2 is its negation).
    static HWY_INLINE V help(V ar, V ai) { return hn::Mul(hn::Mul(ar, ai), hn::Set(DT<double>(), 6.0)); }
    static HWY_INLINE V ahelp(V ar2, V ai2) { return hn::Sub(ar2, ai2); }
    // Not below 4, or not a number: the orbit ends.
    static HWY_INLINE M inside(V zr2, V zi2) {
        return hn::Lt(hn::Add(zr2, zi2), hn::Set(DT<double>(), 4.0));
    }
    // The reference's operations in the reference's order:
    //   t  = (zr (zr2 - 3 (zi2 + ahelp1)) + zi help) + br
    //   zi = ((-zi) (zi2 - 3 (zr2 + ahelp2)) - zr help) + bi
    static HWY_INLINE void step(V& zr, V& zi, V zr2, V zi2, V help, V ahelp1, V br, V bi) {
        const V three = hn::Set(DT<double>(), 3.0);
        const V t = hn::Add(
            hn::Add(hn::Mul(zr, hn::Sub(zr2, hn::Mul(three, hn::Add(zi2, ahelp1)))), hn::Mul(zi, help)),
            br);
        const V i = hn::Add(
            hn::Sub(hn::Mul(hn::Neg(zi), hn::Sub(zi2, hn::Mul(three, hn::Add(zr2, hn::Neg(ahelp1))))),
                    hn::Mul(zr, help)),
            bi);
        zr = t;
        zi = i;
    }
};
#endif

// Packs the lanes of a mask to the front of a vector. Highway's own packing tables are
// rebuilt on the stack at every call with GCC 12.2 and Highway 1.0.3, so for vectors of up
// to 8 lanes the lane orders come from one constant table; AVX-512 packs natively.
template <class T>
constexpr std::size_t max_lanes = hn::MaxLanes(DT<T>());
template <class T>
constexpr bool own_table = max_lanes<T> <= 8 && HWY_TARGET != HWY_AVX3;

template <class TI, std::size_t kN>
struct pack_table {
    TI lanes[(std::size_t{1} << kN) * kN] = {};
    constexpr pack_table() {
        for (std::size_t m = 0; m < (std::size_t{1} << kN); ++m) {
            std::size_t k = m * kN;
            for (std::size_t l = 0; l < kN; ++l)
                if ((m >> l) & 1) lanes[k++] = static_cast<TI>(l);
            for (std::size_t l = 0; l < kN; ++l)
                if (!((m >> l) & 1)) lanes[k++] = static_cast<TI>(l);
        }
    }
};
template <class T>
using id_of = typename orbit_arrays<T>::id_type;
template <class T>
constexpr pack_table<id_of<T>, own_table<T> ? max_lanes<T> : 1> packing;

// The bits of a mask, lane l at bit l (with SSE and AVX2 straight from the register, by
// a helper of Highway 1.0 that is not part of its interface).
template <class T>
HWY_INLINE std::uint64_t bits_of(MT<T> m) {
#if HWY_MAJOR == 1 && HWY_MINOR == 0 && \
    (HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
    return hn::detail::BitsFromMask(m);
#elif HWY_MAJOR == 1 && HWY_MINOR == 0 && HWY_TARGET == HWY_WASM
    // Highway 1.0.3 goes through memory here; WebAssembly has the instruction.
    if constexpr (sizeof(T) == 4)
        return static_cast<std::uint64_t>(wasm_i32x4_bitmask(m.raw));
    else
        return static_cast<std::uint64_t>(wasm_i64x2_bitmask(m.raw));
#else
    std::uint8_t b[8] = {};
    hn::StoreMaskBits(DT<T>(), m, b);
    std::uint64_t r;
    std::memcpy(&r, b, sizeof r);
    return r;
#endif
}

template <class T>
struct packer {
    using D = DT<T>;
    using V = VT<T>;
    using M = MT<T>;
    M mask;
    std::size_t count = 0;
    // The lane order, fetched once: the stores might alias the table for all the
    // compiler knows, and it would fetch it again for each.
    decltype(hn::SetTableIndices(D(), packing<T>.lanes)) order;

    explicit packer(M m) : mask(m) {
        const D d;
        if constexpr (own_table<T>) {
            const auto bits = static_cast<unsigned>(bits_of<T>(m) & 0xff);
            count = static_cast<std::size_t>(__builtin_popcount(bits));
            order = hn::SetTableIndices(d, packing<T>.lanes + bits * max_lanes<T>);
        } else {
            count = hn::CountTrue(d, m);
        }
    }
    // Stores the packed lanes of v at p, v of T or of the id type (of T's width); the lanes
    // after the first count are garbage.
    template <class VV, class P>
    HWY_INLINE void store(VV v, P* p) const {
        const D d;
        const hn::DFromV<VV> dv;
        if constexpr (own_table<T>) {
#if HWY_TARGET == HWY_WASM
            // Highway 1.0.3 looks bytes up on WebAssembly one by one through memory (for
            // engines of 2021 whose swizzle was broken), which made the kernel ten times
            // slower than the instruction every engine has now.
            const V packed{wasm_i8x16_swizzle(hn::BitCast(d, v).raw, order.raw)};
            hn::StoreU(hn::BitCast(dv, packed), dv, p);
#else
            hn::StoreU(hn::BitCast(dv, hn::TableLookupLanes(hn::BitCast(d, v), order)), dv, p);
#endif
        } else {
            hn::CompressStore(v, hn::RebindMask(dv, mask), dv, p);
        }
    }
};

// The orbits still running, one array per quantity (local pointers: vector stores may
// alias anything, and the compiler would reload the arrays' addresses after each). br and
// bi only where b differs from point to point.
template <class T>
struct orbits {
    using V = VT<T>;
    using VI = hn::Vec<hn::RebindToSigned<DT<T>>>;
    T* HWY_RESTRICT zr;
    T* HWY_RESTRICT zi;
    T* HWY_RESTRICT help;
    T* HWY_RESTRICT ahelp;
    T* HWY_RESTRICT br;
    T* HWY_RESTRICT bi;
    id_of<T>* HWY_RESTRICT id;

    // Stores the orbits of mask `inside` at position n; returns how many.
    template <bool kConstB>
    HWY_INLINE std::size_t keep(MT<T> inside, V vzr, V vzi, V vhelp, V vahelp, V vbr, V vbi,
                                VI vid, std::size_t n) const {
        const packer<T> pk(inside);
        pk.store(vzr, zr + n);
        pk.store(vzi, zi + n);
        pk.store(vhelp, help + n);
        pk.store(vahelp, ahelp + n);
        if constexpr (!kConstB) {
            pk.store(vbr, br + n);
            pk.store(vbi, bi + n);
        }
        pk.store(vid, id + n);
        return pk.count;
    }
};

// Passes made on every point before the first packing: in the usual pictures half of
// all orbits leave in pass 2, and pass 1 would pack nearly nothing away. (ClassesOf
// spells both out.)
constexpr int first_passes = 2;
static_assert(first_passes == 2);
// Up to this pass the survivors are packed after every pass; later ones are mostly
// orbits that run to the limit, so they make several passes between packings, and
// several vectors go side by side to hide the latency of one pass.
constexpr int packed_passes = 6;
constexpr int passes_per_round = 8;
constexpr std::size_t side_by_side = 4;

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
    V zr[kVectors], zi[kVectors], help[kVectors], ahelp[kVectors], br[kVectors], bi[kVectors];
    MT<T> alive[kVectors];
    for (std::size_t k = 0; k < kVectors; ++k) {
        const std::size_t at = i + k * lanes;
        zr[k] = hn::LoadU(d, o.zr + at);
        zi[k] = hn::LoadU(d, o.zi + at);
        help[k] = hn::LoadU(d, o.help + at);
        ahelp[k] = hn::LoadU(d, o.ahelp + at);
        if constexpr (kConstB) {
            br[k] = cbr;
            bi[k] = cbi;
        } else {
            br[k] = hn::LoadU(d, o.br + at);
            bi[k] = hn::LoadU(d, o.bi + at);
        }
        alive[k] = hn::FirstN(d, n - std::min(n, at));
    }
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
// in every lane.
template <class T>
struct row_coordinate {
    const T* HWY_RESTRICT cols;
    const T* HWY_RESTRICT cols_sq;
    VT<T> same, same_sq;

    row_coordinate(const block_coordinate<T>& c, std::size_t r, std::size_t col0)
        : cols(c.cols ? c.cols + col0 : nullptr),
          cols_sq(c.cols_sq ? c.cols_sq + col0 : nullptr) {
        const T v = c.rows ? c.rows[r] : c.value;
        same = hn::Set(DT<T>(), v);
        same_sq = hn::Set(DT<T>(), numbers<T>::square(v));
    }
    HWY_INLINE VT<T> at(std::size_t j) const { return cols ? hn::LoadU(DT<T>(), cols + j) : same; }
    HWY_INLINE VT<T> square_at(std::size_t j) const {
        if (!cols) return same_sq;
        return cols_sq ? hn::LoadU(DT<T>(), cols_sq + j) : numbers<T>::square(at(j));
    }
};

// Where a block's a comes from, fixed for the whole block so that the loops over its points
// need not ask: ar per column with its squares and ai per row (the walk's usual case), the
// other way round, or anything (asked per vector).
enum class a_layout { ar_cols, ai_cols, any };

template <class T>
a_layout layout_of(const kernel_block<T>& b) {
    if (b.ar.cols && b.ar.cols_sq && !b.ai.cols) return a_layout::ar_cols;
    if (b.ai.cols && b.ai.cols_sq && !b.ar.cols) return a_layout::ai_cols;
    return a_layout::any;
}

// The coordinate c (ar: 0, ai: 1) at column j, and its square.
template <a_layout kLayout, int kC, class T>
HWY_INLINE VT<T> a_at(const row_coordinate<T>& c, std::size_t j) {
    if constexpr (kLayout == a_layout::any) {
        return c.at(j);
    } else if constexpr ((kLayout == a_layout::ar_cols) == (kC == 0)) {
        return hn::LoadU(DT<T>(), c.cols + j);
    } else {
        return c.same;
    }
}
template <a_layout kLayout, int kC, class T>
HWY_INLINE VT<T> a_square_at(const row_coordinate<T>& c, std::size_t j) {
    if constexpr (kLayout == a_layout::any) {
        return c.square_at(j);
    } else if constexpr ((kLayout == a_layout::ar_cols) == (kC == 0)) {
        return hn::LoadU(DT<T>(), c.cols_sq + j);
    } else {
        return c.same_sq;
    }
}

template <class T>
HWY_INLINE VT<T> start_of(VT<T> v, start_point start) {
    return start == start_point::minus ? hn::Neg(v) : v;
}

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

#if HWY_ONCE
#include <atomic>
#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace fourd {
namespace {

// The variants are chosen here rather than by Highway's own dispatch: its library
// measures its timer when it is loaded, which costs every start of the program a few
// milliseconds, longer than some whole pictures take.
template <class T>
using classes_fn = void (*)(const kernel_block<T>&, std::int16_t, std::int16_t, kernel_scratch&,
                            class_bits, point_mask);
template <class T>
using rows_fn = void (*)(const block_coordinate<T>&, const block_coordinate<T>&, start_point,
                         a_grid<T>&, std::size_t, std::size_t);

struct variant {
    std::int64_t target;
    classes_fn<fix13> classes_fix;
    classes_fn<double> classes_f64;
    rows_fn<fix13> rows_fix;
    rows_fn<double> rows_f64;
    bool (*usable)();
};

// What each instruction set's code is compiled for (Highway's target attributes).
#if HWY_ARCH_X86
bool ssse3() { return __builtin_cpu_supports("ssse3"); }
bool sse4() {
    return ssse3() && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
           __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
}
// Clang 14 does not know "f16c" in __builtin_cpu_supports: asked of the processor itself
// (CPUID leaf 1, ECX bit 29).
bool f16c() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx >> 29 & 1) != 0;
}
bool avx2() {
    return sse4() && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("fma") && f16c();
}
bool avx3() {
    return avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}
#endif
bool always() { return true; }

// Best first; the last one runs on every processor of the architecture.
#define FOURD_VARIANT(target, ns, check) \
    {target, &ns::ClassesFix, &ns::ClassesF64, &ns::RowsFix, &ns::RowsF64, check},
const variant variants[] = {
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX3)
    FOURD_VARIANT(HWY_AVX3, N_AVX3, avx3)
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
    FOURD_VARIANT(HWY_AVX2, N_AVX2, avx2)
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_SSE4)
    FOURD_VARIANT(HWY_SSE4, N_SSE4, sse4)
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_SSSE3)
    FOURD_VARIANT(HWY_SSSE3, N_SSSE3, ssse3)
#endif
#if HWY_ARCH_WASM
    // Highway 1.0.3 has no double lanes on WebAssembly (HWY_HAVE_FLOAT64 is 0 there): the
    // web page's double precision runs on Highway's portable 128-bit target, which makes
    // the same operations in the same order, lane by lane.
    {HWY_WASM, &N_WASM::ClassesFix, &N_EMU128::ClassesF64, &N_WASM::RowsFix, &N_EMU128::RowsF64,
     always},
#else
    {HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(ClassesFix), &HWY_STATIC_DISPATCH(ClassesF64),
     &HWY_STATIC_DISPATCH(RowsFix), &HWY_STATIC_DISPATCH(RowsF64), always},
#endif
};
#undef FOURD_VARIANT

std::atomic<std::int64_t> forced{0};

const variant& best() {
    for (const variant& v : variants)
        if (v.usable()) return v;
    return variants[std::size(variants) - 1];
}

const variant& chosen() {
    static const variant& fastest = best();
    if (const std::int64_t t = forced.load(std::memory_order_relaxed); t != 0)
        for (const variant& v : variants)
            if (v.target == t) return v;
    return fastest;
}

// The widest vector of any variant, in lanes of 32 bits.
constexpr std::size_t widest = 16;

}  // namespace

template <class T>
void reserve_scratch(orbit_arrays<T>& s, std::size_t points) {
    // Room for side_by_side (4) vectors past the end.
    const std::size_t room = points + 4 * widest;
    for (auto* v : {&s.zr, &s.zi, &s.help, &s.ahelp, &s.br, &s.bi})
        if (v->size() < room) v->resize(room);
    if (s.id.size() < room) s.id.resize(room);
}
template void reserve_scratch(orbit_arrays<fix13>&, std::size_t);
template void reserve_scratch(orbit_arrays<double>&, std::size_t);

template <class T>
void prepare_a_frame(std::size_t run, std::size_t rows, a_grid<T>& a) {
    a.run = run;
    a.rows = rows;
    // Vectors at a row's end run into the next row, which is written after them. Not
    // cleared: every point is written by the rows' own pass, in whatever thread.
    const std::size_t room = rows * run + widest;
    if (a.room < room) {
        // Uninitialised, as make_unique_for_overwrite would make them (which the web
        // build's libc++ lacks).
        a.zr1 = std::unique_ptr<T[]>(new T[room]);
        a.zi1 = std::unique_ptr<T[]>(new T[room]);
        a.room = room;
    }
    std::fill(a.zr1.get() + rows * run, a.zr1.get() + room, T{});
    std::fill(a.zi1.get() + rows * run, a.zi1.get() + room, T{});
}
template void prepare_a_frame(std::size_t, std::size_t, a_grid<fix13>&);
template void prepare_a_frame(std::size_t, std::size_t, a_grid<double>&);

void prepare_a_rows(const block_coordinate<fix13>& ar, const block_coordinate<fix13>& ai,
                    start_point start, a_grid<fix13>& a, std::size_t r0, std::size_t r1) {
    chosen().rows_fix(ar, ai, start, a, r0, r1);
}
void prepare_a_rows(const block_coordinate<double>& ar, const block_coordinate<double>& ai,
                    start_point start, a_grid<double>& a, std::size_t r0, std::size_t r1) {
    chosen().rows_f64(ar, ai, start, a, r0, r1);
}

void kernel_classes(const kernel_block<fix13>& b, std::int16_t inskin, std::int16_t outskin,
                    kernel_scratch& s, class_bits classes, point_mask wanted) {
    chosen().classes_fix(b, inskin, outskin, s, classes, wanted);
}
void kernel_classes(const kernel_block<double>& b, std::int16_t inskin, std::int16_t outskin,
                    kernel_scratch& s, class_bits classes, point_mask wanted) {
    chosen().classes_f64(b, inskin, outskin, s, classes, wanted);
}

std::vector<std::int64_t> kernel_targets() {
    std::vector<std::int64_t> r;
    for (const variant& v : variants)
        if (v.usable() && std::find(r.begin(), r.end(), v.target) == r.end())
            r.push_back(v.target);
    return r;
}

std::string kernel_target_name(std::int64_t target) { return hwy::TargetName(target); }

void use_kernel_target(std::int64_t target) { forced.store(target, std::memory_order_relaxed); }

}  // namespace fourd
#endif  // HWY_ONCE
