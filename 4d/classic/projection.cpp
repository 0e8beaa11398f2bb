#include "classic/projection.hpp"

namespace fourd {
namespace {

// ceil(t / 2).
constexpr int half_up(int t) { return -half_down(-t); }

// Whether a plain sum in lo ... hi, cut to 16 bits, can fall into a ... b without lying
// there itself. The sums here stay far within 2^17 of 0.
bool reaches_from_outside(int lo, int hi, int a, int b) {
    for (const int k : {-2, -1, 1, 2}) {
        const int shift = k * 65536;
        if (lo <= b + shift && a + shift <= hi) return true;
    }
    return false;
}

}  // namespace

// X = cut(x + y + orgx) is on the canvas exactly when the cut sum is in 0 ... width - 1.
// Y = cut(height - cut(s)) with s = ((x - y) >> 1) + z + orgy is on it exactly when cut(s)
// is in 1 ... height (for a smaller cut(s) height - cut(s) is at least height, or wraps to
// below 0); x - y itself never leaves 16 bits. So the two projections differ on the canvas
// only where a sum lies outside those ranges and its cut inside. The sums lie in
// orgx ... orgx + 2 gr - 1 and orgy - (gr - 1) / 2 ... orgy + gr / 2 + gr - 1; with
// |orgx|, |orgy| <= 2^15 that needs gr > 16383, and for the centring origin of
// screen_origin it never happens.
bool exact_on_canvas(int gr, origin o, int width, int height) {
    if (gr <= 0) return true;
    const bool x = reaches_from_outside(o.orgx, o.orgx + 2 * gr - 1, 0, width - 1);
    const bool y = reaches_from_outside(o.orgy + half_down(1 - gr), o.orgy + half_down(gr) + gr - 1,
                                        1, height);
    return !x && !y;
}

// Along a run j goes 0 ... gr, the pixel moves one column left per voxel:
//   X = gr + y + orgx - j               in 0 ... width - 1
//   Y = height - orgy - z - floor((gr - y - j) / 2)   in 0 ... height - 1,
// that is gr - y - j in 2 (1 - orgy - z) ... 2 (height - orgy - z) + 1.
span projection::run_pixels(int y, int z) const {
    const int a = gr_ + orgx_ + y;
    const int b1 = gr_ - 2 * (height_ - orgy_ - z) - 1, b2 = gr_ - 2 * (1 - orgy_ - z);
    span s{0, gr_};
    s = intersect(s, {a - width_ + 1, a});
    s = intersect(s, {b1 - y, b2 - y});
    return s;
}

// The bounds of run_pixels are max(a + y - width + 1, b1 - y, 0) and min(a + y, b2 - y, gr)
// with a = gr + orgx: not empty exactly when each lower bound is at most each upper bound,
// each pair a bound on y (the other pairs always hold).
span projection::slice_rows(int z) const {
    const int a = gr_ + orgx_;
    const int b1 = gr_ - 2 * (height_ - orgy_ - z) - 1, b2 = gr_ - 2 * (1 - orgy_ - z);
    const int lo = std::max({0, half_up(b1 - a), b1 - gr_, -a});
    const int hi = std::min({gr_ - 1, half_down(b2 - a + width_ - 1), gr_ - a + width_ - 1, b2});
    return {lo, hi};
}

// Ray (u, w) lands at X = gr + orgx + w - u and Y = height - orgy - floor((gr - u - w) / 2);
// the rays of the cube have u in 1 - gr ... gr.
span projection::ray_row(int w) const {
    const int a = gr_ + orgx_ + w;
    const int c1 = gr_ - 2 * (height_ - orgy_) - 1, c2 = gr_ - 2 * (1 - orgy_);
    span s{1 - gr_, gr_};
    s = intersect(s, {a - width_ + 1, a});
    s = intersect(s, {c1 - w, c2 - w});
    return s;
}

// As for slice_rows: the bounds of ray_row as bounds on w, with w in 1 - gr ... gr - 1.
span projection::ray_rows() const {
    const int a = gr_ + orgx_;
    const int c1 = gr_ - 2 * (height_ - orgy_) - 1, c2 = gr_ - 2 * (1 - orgy_);
    const int lo = std::max({1 - gr_, half_up(c1 - a), c1 - gr_, 1 - gr_ - a});
    const int hi = std::min({gr_ - 1, half_down(c2 - a + width_ - 1), gr_ - a + width_ - 1,
                             c2 + gr_ - 1});
    return {lo, hi};
}

}  // namespace fourd
