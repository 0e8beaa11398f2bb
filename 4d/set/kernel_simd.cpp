// The vector kernel, compiled once per instruction set and chosen at run time.
//
// The count is min(E, inskin), where E is the first pass whose escape test (on the
// squares from before that pass) finds |z|^2 >= 4. So only the escape tests of passes
// 1 ... inskin - 1 decide anything; an orbit that survives them all counts inskin.
// The orbits of a block run pass by pass: after each pass the ones still inside are
// packed to the front of the arrays, so no lane waits for an orbit that runs long,
// and the ones that left get their count, the number of the pass.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "set/kernel_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>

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

// One orbit step, given the squares zr2, zi2 of the current iterate.
HWY_INLINE void step(V& zr, V& zi, V zr2, V zi2, V help, V ahelp1, V br, V bi) {
    // mul(3, zi2 + ahelp1) and mul(3, zr2 + ahelp2) with ahelp2 = -ahelp1.
    const V tr = hn::Sub(zr2, times3(hn::Add(zi2, ahelp1)));
    const V ti = hn::Sub(zi2, times3(hn::Sub(zr2, ahelp1)));
    const V re = rescale(hn::Add(hn::Mul(zr, tr), hn::Mul(zi, help)));
    // mul(-zi, ti) - mul(zr, help) = -(zi * ti + zr * help).
    const V im = rescale(hn::Neg(hn::Add(hn::Mul(zi, ti), hn::Mul(zr, help))));
    zr = hn::Add(re, br);
    zi = hn::Add(im, bi);
}

// Packs the lanes of a mask to the front of a vector. Highway's own packing tables are
// rebuilt on the stack at every call with this compiler, so for vectors of up to 8
// lanes the lane orders come from one constant table; wider vectors pack natively.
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
    unsigned bits = 0;
    std::size_t count = 0;

    packer(D d, M m) : mask(m) {
        if constexpr (own_table) {
            std::uint8_t b[8] = {};
            hn::StoreMaskBits(d, m, b);
            bits = b[0];
            count = static_cast<std::size_t>(__builtin_popcount(bits));
        } else {
            count = hn::CountTrue(d, m);
        }
    }
    // Stores the packed lanes at p; the lanes after the first count are garbage.
    void store(D d, V v, std::int32_t* p) const {
        if constexpr (own_table) {
            const auto order = hn::SetTableIndices(d, packing.lanes + bits * max_lanes);
            hn::StoreU(hn::TableLookupLanes(v, order), d, p);
        } else {
            hn::CompressStore(v, mask, d, p);
        }
    }
};

// Gives the orbits of mask `left` the count `pass`.
HWY_INLINE void record(D d, V id, M left, std::int16_t pass, kernel_scratch& s,
                       std::int16_t* counts) {
    if (hn::AllFalse(d, left)) return;
    const packer pk(d, left);
    pk.store(d, id, s.escaped.data());
    for (std::size_t i = 0; i < pk.count; ++i) counts[s.escaped[i]] = pass;
}

// Stores the orbits of mask `inside` at position n of the arrays; returns how many.
HWY_INLINE std::size_t keep(D d, M inside, V zr, V zi, V help, V ahelp1, V id,
                            kernel_scratch& s, std::size_t n) {
    const packer pk(d, inside);
    pk.store(d, zr, s.zr.data() + n);
    pk.store(d, zi, s.zi.data() + n);
    pk.store(d, help, s.help.data() + n);
    pk.store(d, ahelp1, s.ahelp1.data() + n);
    pk.store(d, id, s.id.data() + n);
    return pk.count;
}

void CountsImpl(const kernel_grid& g, kernel_scratch& s, std::int16_t* counts) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t m = g.ar.size();
    const std::size_t total = m * g.ai.size();
    std::fill(counts, counts + total, std::max<std::int16_t>(g.inskin, 1));
    // Passes whose escape test matters; none when inskin <= 1 (every count is 1).
    const int tests = g.inskin - 1;
    if (tests <= 0 || total == 0) return;

    const std::size_t padded_run = (m + lanes - 1) / lanes * lanes;
    s.ar.assign(padded_run, 0);
    s.ar2.assign(padded_run, 0);
    for (std::size_t j = 0; j < m; ++j) {
        s.ar[j] = g.ar[j];
        s.ar2[j] = fourd::prod(g.ar[j], g.ar[j]);
    }
    const std::size_t room = total + lanes;
    for (auto* v : {&s.zr, &s.zi, &s.help, &s.ahelp1, &s.id})
        if (v->size() < room) v->resize(room);
    if (s.escaped.size() < lanes) s.escaped.resize(lanes);

    const V br = hn::Set(d, g.br), bi = hn::Set(d, g.bi);
    const V bound = hn::Set(d, escape_bound);
    const V iota = hn::Iota(d, 0);

    // Pass 1 starts from z0 = -a, whose squares are those of a.
    std::size_t n = 0;
    for (std::size_t r = 0; r < g.ai.size(); ++r) {
        const fix13 ai = g.ai[r];
        const V vai = hn::Set(d, ai);
        const V ai2 = hn::Set(d, fourd::prod(ai, ai));
        const V zi0 = hn::Set(d, fourd::neg(ai));
        for (std::size_t j = 0; j < m; j += lanes) {
            const V ar = hn::LoadU(d, s.ar.data() + j);
            const V ar2 = hn::LoadU(d, s.ar2.data() + j);
            const V help = rescale(times3(hn::ShiftLeft<1>(hn::Mul(ar, vai))));
            const V ahelp1 = hn::Sub(ar2, ai2);
            const V id = hn::Add(iota, hn::Set(d, static_cast<std::int32_t>(r * m + j)));
            const M valid = hn::FirstN(d, m - j);
            const M inside = hn::And(valid, hn::Lt(hn::Add(ar2, ai2), bound));
            record(d, id, hn::AndNot(inside, valid), 1, s, counts);
            V zr = hn::Neg(ar), zi = zi0;
            step(zr, zi, ar2, ai2, help, ahelp1, br, bi);
            n += keep(d, inside, zr, zi, help, ahelp1, id, s, n);
        }
    }

    // Passes 2 ... tests, packing the survivors in place: the write position never
    // passes the read position, so nothing is overwritten before it is read.
    for (int pass = 2; pass <= tests && n > 0; ++pass) {
        const bool last = pass == tests;
        std::size_t w = 0;
        for (std::size_t i = 0; i < n; i += lanes) {
            V zr = hn::LoadU(d, s.zr.data() + i);
            V zi = hn::LoadU(d, s.zi.data() + i);
            const V id = hn::LoadU(d, s.id.data() + i);
            const V zr2 = prod(zr, zr), zi2 = prod(zi, zi);
            const M valid = hn::FirstN(d, n - i);
            const M inside = hn::And(valid, hn::Lt(hn::Add(zr2, zi2), bound));
            record(d, id, hn::AndNot(inside, valid), static_cast<std::int16_t>(pass), s,
                   counts);
            if (last) continue;  // the survivors keep the count inskin
            const V help = hn::LoadU(d, s.help.data() + i);
            const V ahelp1 = hn::LoadU(d, s.ahelp1.data() + i);
            step(zr, zi, zr2, zi2, help, ahelp1, br, bi);
            w += keep(d, inside, zr, zi, help, ahelp1, id, s, w);
        }
        n = w;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace fourd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fourd {

HWY_EXPORT(CountsImpl);

void kernel_counts(const kernel_grid& g, kernel_scratch& s, std::span<std::int16_t> counts) {
    HWY_DYNAMIC_DISPATCH(CountsImpl)(g, s, counts.data());
}

std::vector<std::int64_t> kernel_targets() { return hwy::SupportedAndGeneratedTargets(); }

std::string kernel_target_name(std::int64_t target) { return hwy::TargetName(target); }

void use_kernel_target(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

}  // namespace fourd
#endif  // HWY_ONCE
