// The vector kernel, compiled once per instruction set and chosen at run time.
//
// The count is min(E, inskin), where E is the first pass whose escape test (on the
// squares from before that pass) finds |z|^2 >= 4. So only the escape tests of passes
// 1 ... inskin - 1 decide anything; an orbit that survives them all counts inskin.
// Pass 1 and the step after it depend on a alone and come from the a_grid. The orbits
// of a block then run pass by pass: after each pass the ones still inside are packed
// to the front of the arrays, so no lane waits for an orbit that runs long. Shading needs
// only two bits of a count, so no count is kept: the survivors of two tests are marked,
// of test outskin - 1 (solid) and of the last (count inskin).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "set/kernel_simd.cpp"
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

using D = hn::ScalableTag<std::int32_t>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// Lane arithmetic wraps at 32 bits; ShiftRight of signed lanes fills the sign.
HWY_INLINE V times3(V v) { return hn::Add(hn::ShiftLeft<1>(v), v); }
HWY_INLINE V rescale(V p) { return hn::ShiftRight<rescale_shift>(p); }
HWY_INLINE V prod(V a, V b) { return rescale(hn::Mul(a, b)); }

// One orbit step, given the square zi2 of the current iterate and the sum of both.
// ahelp3 = mul(3, ahelp1). Rearranged within each rescale, exactly modulo 2^32:
//   zr2 - mul(3, zi2 + ahelp1)       = sum - 4 zi2 - ahelp3        =: tr
//   zi2 - mul(3, zr2 + ahelp2)       = zi2 - 3 zr2 + ahelp3 = -(2 sum + tr)
//   mul(-zi, that) - mul(zr, help)   = zi (2 sum + tr) - zr help
HWY_INLINE void step(V& zr, V& zi, V zi2, V sum, V help, V ahelp3, V br, V bi) {
    const V tr = hn::Sub(hn::Sub(sum, hn::ShiftLeft<2>(zi2)), ahelp3);
    const V nti = hn::Add(hn::ShiftLeft<1>(sum), tr);
    const V re = rescale(hn::Add(hn::Mul(zr, tr), hn::Mul(zi, help)));
    const V im = rescale(hn::Sub(hn::Mul(zi, nti), hn::Mul(zr, help)));
    zr = hn::Add(re, br);
    zi = hn::Add(im, bi);
}

// Packs the lanes of a mask to the front of a vector. Highway's own packing tables are
// rebuilt on the stack at every call with GCC 12.2 and Highway 1.0.3, so for vectors of up
// to 8 lanes the lane orders come from one constant table; wider vectors pack natively.
constexpr std::size_t max_lanes = hn::MaxLanes(D());
constexpr bool own_table = max_lanes <= 8;

template <std::size_t kN>
struct pack_table {
    std::int32_t lanes[(std::size_t{1} << kN) * kN] = {};
    constexpr pack_table() {
        for (std::size_t m = 0; m < (std::size_t{1} << kN); ++m) {
            std::size_t k = m * kN;
            for (std::size_t l = 0; l < kN; ++l)
                if ((m >> l) & 1) lanes[k++] = static_cast<std::int32_t>(l);
            for (std::size_t l = 0; l < kN; ++l)
                if (!((m >> l) & 1)) lanes[k++] = static_cast<std::int32_t>(l);
        }
    }
};
constexpr pack_table<own_table ? max_lanes : 1> packing;

struct packer {
    M mask;
    std::size_t count = 0;
    // The lane order, fetched once: the stores might alias the table for all the
    // compiler knows, and it would fetch it again for each.
    decltype(hn::SetTableIndices(D(), packing.lanes)) order;

    packer(D d, M m) : mask(m) {
        if constexpr (own_table) {
            std::uint8_t b[8] = {};
            hn::StoreMaskBits(d, m, b);
            const unsigned bits = b[0];
            count = static_cast<std::size_t>(__builtin_popcount(bits));
            order = hn::SetTableIndices(d, packing.lanes + bits * max_lanes);
        } else {
            count = hn::CountTrue(d, m);
        }
    }
    // Stores the packed lanes at p; the lanes after the first count are garbage.
    void store(D d, V v, std::int32_t* p) const {
        if constexpr (own_table) {
            hn::StoreU(hn::TableLookupLanes(v, order), d, p);
        } else {
            hn::CompressStore(v, mask, d, p);
        }
    }
};

// The orbits still running, one array per quantity (local pointers: vector stores may
// alias anything, and the compiler would reload the arrays' addresses after each).
struct orbits {
    std::int32_t* HWY_RESTRICT zr;
    std::int32_t* HWY_RESTRICT zi;
    std::int32_t* HWY_RESTRICT help;
    std::int32_t* HWY_RESTRICT ahelp3;
    std::int32_t* HWY_RESTRICT id;

    // Stores the orbits of mask `inside` at position n; returns how many.
    HWY_INLINE std::size_t keep(D d, M inside, V vzr, V vzi, V vhelp, V vahelp3, V vid,
                                std::size_t n) const {
        const packer pk(d, inside);
        pk.store(d, vzr, zr + n);
        pk.store(d, vzi, zi + n);
        pk.store(d, vhelp, help + n);
        pk.store(d, vahelp3, ahelp3 + n);
        pk.store(d, vid, id + n);
        return pk.count;
    }
};

// Passes made on every point before the first packing: in the usual pictures half of
// all orbits leave in pass 2, and pass 1 would pack nearly nothing away. Pass 1 is
// the same for every b, so its step comes from the a_grid. (Walk spells both out.)
constexpr int first_passes = 2;
static_assert(first_passes == 2);
// Up to this pass the survivors are packed after every pass; later ones are mostly
// orbits that run to the limit, so they make several passes between packings, and
// several vectors go side by side to hide the latency of one pass.
constexpr int packed_passes = 6;
constexpr int passes_per_round = 8;
constexpr std::size_t side_by_side = 4;

// Makes passes first ... last on the vectors at i, i + lanes, ... and packs the survivors
// at w.
template <std::size_t kVectors>
HWY_INLINE void round(D d, const orbits& o, std::size_t i, std::size_t n, std::size_t& w,
                      int first, int last, int tests, V br, V bi) {
    const std::size_t lanes = hn::Lanes(d);
    const V bound = hn::Set(d, escape_bound);
    V zr[kVectors], zi[kVectors], help[kVectors], ahelp3[kVectors];
    M alive[kVectors];
    for (std::size_t k = 0; k < kVectors; ++k) {
        const std::size_t at = i + k * lanes;
        zr[k] = hn::LoadU(d, o.zr + at);
        zi[k] = hn::LoadU(d, o.zi + at);
        help[k] = hn::LoadU(d, o.help + at);
        ahelp3[k] = hn::LoadU(d, o.ahelp3 + at);
        alive[k] = hn::FirstN(d, n - std::min(n, at));
    }
    for (int p = first; p <= last; ++p) {
        for (std::size_t k = 0; k < kVectors; ++k) {
            const V zr2 = prod(zr[k], zr[k]), zi2 = prod(zi[k], zi[k]);
            const V sum = hn::Add(zr2, zi2);
            alive[k] = hn::And(alive[k], hn::Lt(sum, bound));
            if (p < tests) step(zr[k], zi[k], zi2, sum, help[k], ahelp3[k], br, bi);
        }
    }
    for (std::size_t k = 0; k < kVectors; ++k) {
        const V id = hn::LoadU(d, o.id + i + k * lanes);
        w += o.keep(d, alive[k], zr[k], zi[k], help[k], ahelp3[k], id, w);
    }
}

// Stores the first k of a vector's lanes (all of them when k covers the vector).
template <class DN, class VN, typename T>
HWY_INLINE void store_part(DN dn, VN v, T* HWY_RESTRICT p, std::size_t k) {
    if (k >= hn::Lanes(dn)) {
        hn::StoreU(v, dn, p);
    } else {
        T rest[hn::MaxLanes(dn)];
        hn::StoreU(v, dn, rest);
        std::copy(rest, rest + k, p);
    }
}

void FrameImpl(const fix13* HWY_RESTRICT ar, std::size_t m, const fix13* HWY_RESTRICT ai,
               std::size_t rows, a_grid& a) {
    const std::size_t lanes = hn::Lanes(D());
    a.run = m;
    a.rows = rows;
    a.ar.assign(m + lanes, 0);
    std::copy(ar, ar + m, a.ar.begin());
    a.ai.assign(ai, ai + rows);
    a.ar2.assign(m + lanes, 0);
    for (std::size_t j = 0; j < m; ++j) a.ar2[j] = fourd::prod(ar[j], ar[j]);
    a.ai2.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) a.ai2[r] = fourd::prod(ai[r], ai[r]);
    // Vectors at a row's end run into the next row, which is written after them. Not
    // cleared: every point is written by the rows' own pass, in whatever thread.
    const std::size_t room = rows * m + lanes;
    if (a.room < room) {  // a grid made piece by piece keeps its memory
        a.zr1 = std::make_unique_for_overwrite<fix13[]>(room);
        a.zi1 = std::make_unique_for_overwrite<fix13[]>(room);
        a.room = room;
    }
    std::fill(a.zr1.get() + rows * m, a.zr1.get() + room, 0);
    std::fill(a.zi1.get() + rows * m, a.zi1.get() + room, 0);
}

void RowsImpl(a_grid& a, std::size_t r0, std::size_t r1) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t m = a.run;
    const V zero = hn::Zero(d);
    for (std::size_t r = r0; r < r1; ++r) {
        const V vai = hn::Set(d, a.ai[r]);
        const V ai2 = hn::Set(d, a.ai2[r]);
        // A row's last vector stores only the row's part: the next row may be another
        // thread's.
        for (std::size_t j = 0; j < m; j += lanes) {
            const V var = hn::LoadU(d, a.ar.data() + j);
            const V ar2 = hn::LoadU(d, a.ar2.data() + j);
            const V help = rescale(times3(hn::ShiftLeft<1>(hn::Mul(var, vai))));
            const V ahelp3 = times3(hn::Sub(ar2, ai2));
            // z0 = -a has the squares of a.
            V zr = hn::Neg(var), zi = hn::Neg(vai);
            step(zr, zi, ai2, hn::Add(ar2, ai2), help, ahelp3, zero, zero);
            const std::size_t at = r * m + j;
            store_part(d, zr, a.zr1.get() + at, m - j);
            store_part(d, zi, a.zi1.get() + at, m - j);
        }
    }
}

// The bits of a mask, lane l at bit l (with SSE and AVX2 straight from the register, by
// a helper of Highway 1.0 that is not part of its interface).
HWY_INLINE std::uint64_t bits_of(D d, M m) {
#if HWY_MAJOR == 1 && HWY_MINOR == 0 && \
    (HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
    (void)d;
    return hn::detail::BitsFromMask(m);
#else
    std::uint8_t b[8] = {};
    hn::StoreMaskBits(d, m, b);
    std::uint64_t r;
    std::memcpy(&r, b, sizeof r);
    return r;
#endif
}

// All ones when b, else none.
constexpr std::uint64_t all_if(bool b) { return b ? ~std::uint64_t{0} : 0; }

// The classes of the points of block b of the grid, as bits (class_bits): the survivors of
// test outskin - 1 are solid, those of the last test equal inskin. Points without a wanted
// bit are left out.
void ClassesImpl(const a_grid& a, grid_block b, fix13 br_, fix13 bi_, std::int16_t inskin,
                 std::int16_t outskin, kernel_scratch& s, class_bits classes,
                 point_mask wanted) {
    const D d;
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
    const orbits o{s.zr.data(), s.zi.data(), s.help.data(), s.ahelp3.data(), s.id.data()};
    // An orbit's id: its bit in the classes.
    const std::size_t id_row = classes.stride * 64;

    const V br = hn::Set(d, br_), bi = hn::Set(d, bi_);
    const V bound = hn::Set(d, escape_bound);
    const V iota = hn::Iota(d, 0);
    const V limit = hn::Set(d, inskin), vout = hn::Set(d, outskin);
    const int fused = std::min(tests, first_passes);
    // The classes of the counts 1 and 2 and of the orbits still running after the first
    // passes: solid already if they have survived enough tests; equal to inskin only
    // once they survive the last.
    const auto all_lanes_if = [&](bool t) { return hn::Set(d, t ? -1 : 0); };
    const V solid1 = all_lanes_if(1 >= outskin), equal1 = all_lanes_if(1 == inskin);
    const V solid2 = all_lanes_if(2 >= outskin), equal2 = all_lanes_if(2 == inskin);
    const V solid_running = all_lanes_if(fused >= solid_tests);
    // Lane l stands for bit l of a row's wanted bits (vectors never straddle a word).
    static_assert(64 % max_lanes == 0 || max_lanes > 64);
    alignas(64) static constexpr std::int32_t lane_bit_table[16] = {
        1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    const V lane_bit = hn::LoadU(d, lane_bit_table);
    const std::uint64_t lane_bits =
        lanes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lanes) - 1;
    const fix13* HWY_RESTRICT ar_of = a.ar.data() + b.col0;
    const fix13* HWY_RESTRICT ar2_of = a.ar2.data() + b.col0;

    // The first passes on every point. The classes are written here for every word: of
    // the pass that found a point outside, or of the orbits still running.
    std::size_t n = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const V ai2 = hn::Set(d, a.ai2[b.row0 + r]);
        const V vai = hn::Set(d, a.ai[b.row0 + r]);
        const fix13* HWY_RESTRICT zr1 = a.zr1.get() + (b.row0 + r) * a.run + b.col0;
        const fix13* HWY_RESTRICT zi1 = a.zi1.get() + (b.row0 + r) * a.run + b.col0;
        // 64 points at a time, each word of the classes made whole.
        for (std::size_t j0 = 0; j0 < m; j0 += 64) {
            std::uint64_t solid_word = 0, equal_word = 0;
            for (std::size_t j = j0; j < std::min(m, j0 + 64); j += lanes) {
                std::uint64_t w = lane_bits;
                if (wanted.bits) w &= wanted.bits[r * wanted.stride + j / 64] >> (j % 64);
                if (j + lanes > m) w &= (std::uint64_t{1} << (m - j)) - 1;
                // Points nobody looks at are left out; their classes may be anything.
                if (w == 0) continue;
                const M want = hn::TestBit(hn::Set(d, static_cast<std::int32_t>(w)), lane_bit);
                const V ar2 = hn::LoadU(d, ar2_of + j);
                // Pass 1 tests z0 = -a, whose squares are those of a.
                const M inside1 = hn::Lt(hn::Add(ar2, ai2), bound);
                V count = hn::IfThenElse(inside1, limit, hn::Set(d, 1));
                M alive = hn::And(want, inside1);
                if (tests >= 2) {
                    // Pass 2 tests z1 + b. Half of all points leave here, most of them in
                    // whole vectors: the step after it waits until one stays.
                    V zr = hn::Add(hn::LoadU(d, zr1 + j), br);
                    V zi = hn::Add(hn::LoadU(d, zi1 + j), bi);
                    const V zi2 = prod(zi, zi);
                    const V sum = hn::Add(prod(zr, zr), zi2);
                    const M inside = hn::Lt(sum, bound);
                    count = hn::IfThenElse(hn::AndNot(inside, alive), hn::Set(d, 2), count);
                    alive = hn::And(alive, inside);
                    if (tests > fused && !hn::AllFalse(d, alive)) {
                        // Cheaper made again than fetched from memory.
                        const V var = hn::LoadU(d, ar_of + j);
                        const V help = rescale(times3(hn::ShiftLeft<1>(hn::Mul(var, vai))));
                        const V ahelp3 = times3(hn::Sub(ar2, ai2));
                        step(zr, zi, zi2, sum, help, ahelp3, br, bi);
                        const V id =
                            hn::Add(iota, hn::Set(d, static_cast<std::int32_t>(r * id_row + j)));
                        n += o.keep(d, alive, zr, zi, help, ahelp3, id, n);
                    }
                }
                std::uint64_t sb, eb;
                if (tests > fused) {
                    // Every count is 1, 2 or still running.
                    sb = bits_of(d, hn::MaskFromVec(hn::IfThenElse(
                                        alive, solid_running, hn::IfThenElse(inside1, solid2, solid1))));
                    eb = bits_of(d, hn::MaskFromVec(hn::IfThenZeroElse(
                                        alive, hn::IfThenElse(inside1, equal2, equal1))));
                } else {
                    sb = bits_of(d, hn::Not(hn::Lt(count, vout)));
                    eb = bits_of(d, hn::Eq(count, limit));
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
    for (int first = fused + 1; first <= tests && n > 0;) {
        int last = first <= packed_passes ? first : std::min(tests, first + passes_per_round - 1);
        // The survivors of test solid_tests and of the last one are marked.
        const bool mark_solid = first <= solid_tests && solid_tests <= last;
        if (mark_solid) last = solid_tests;
        std::size_t w = 0;
        std::size_t i = 0;
        if (last > first)
            for (; i + side_by_side * lanes <= n; i += side_by_side * lanes)
                round<side_by_side>(d, o, i, n, w, first, last, tests, br, bi);
        else
            for (; i + 2 * lanes <= n; i += 2 * lanes)
                round<2>(d, o, i, n, w, first, last, tests, br, bi);
        for (; i < n; i += lanes) round<1>(d, o, i, n, w, first, last, tests, br, bi);
        n = w;
        const auto mark = [&](std::uint64_t* HWY_RESTRICT bits) {
            for (std::size_t k = 0; k < n; ++k) {
                const auto id = static_cast<std::uint32_t>(o.id[k]);
                bits[id / 64] |= std::uint64_t{1} << (id % 64);
            }
        };
        if (mark_solid) mark(classes.solid);
        if (last == tests) mark(classes.equal);
        first = last + 1;
    }
}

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
using classes_fn = void (*)(const a_grid&, grid_block, fix13, fix13, std::int16_t, std::int16_t,
                            kernel_scratch&, class_bits, point_mask);
using frame_fn = void (*)(const fix13*, std::size_t, const fix13*, std::size_t, a_grid&);
using rows_fn = void (*)(a_grid&, std::size_t, std::size_t);

struct variant {
    std::int64_t target;
    classes_fn classes;
    frame_fn frame;
    rows_fn rows;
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
    {target, &ns::ClassesImpl, &ns::FrameImpl, &ns::RowsImpl, check},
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
    {HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(ClassesImpl),
     &HWY_STATIC_DISPATCH(FrameImpl), &HWY_STATIC_DISPATCH(RowsImpl), always},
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

}  // namespace

void reserve_scratch(kernel_scratch& s, std::size_t points) {
    // Room for side_by_side (4) vectors of up to 16 lanes past the end.
    const std::size_t room = points + 4 * 16;
    for (auto* v : {&s.zr, &s.zi, &s.help, &s.ahelp3, &s.id})
        if (v->size() < room) v->resize(room);
}

void prepare_a_frame(std::span<const fix13> ar, std::span<const fix13> ai, a_grid& a) {
    chosen().frame(ar.data(), ar.size(), ai.data(), ai.size(), a);
}

void prepare_a_rows(a_grid& a, std::size_t r0, std::size_t r1) { chosen().rows(a, r0, r1); }

void prepare_a(std::span<const fix13> ar, std::span<const fix13> ai, a_grid& a) {
    prepare_a_frame(ar, ai, a);
    prepare_a_rows(a, 0, ai.size());
}

void kernel_classes(const a_grid& a, grid_block b, fix13 br, fix13 bi, std::int16_t inskin,
                    std::int16_t outskin, kernel_scratch& s, class_bits classes,
                    point_mask wanted) {
    chosen().classes(a, b, br, bi, inskin, outskin, s, classes, wanted);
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
