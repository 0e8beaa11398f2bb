#include "core/kernel/kernel.hpp"

namespace fourd {

std::int16_t kernel(fix13 ar, fix13 ai, fix13 br, fix13 bi, std::int16_t inskin,
                    start_point start) {
    int iterations = 0;
    fix13 zr = start == start_point::minus ? neg(ar) : ar;
    fix13 zi = start == start_point::minus ? neg(ai) : ai;

    // Everything that depends on a alone, once per voxel.
    const fix13 help = rescale(mul(mul(ar, ai), 6));
    const fix13 ar2 = prod(ar, ar);
    const fix13 ai2 = prod(ai, ai);
    const fix13 ahelp1 = sub(ar2, ai2);
    const fix13 ahelp2 = neg(ahelp1);

    for (;;) {
        const fix13 zr2 = prod(zr, zr);
        const fix13 zi2 = prod(zi, zi);
        const fix13 temp =
            add(rescale(add(mul(zr, sub(zr2, mul(3, add(zi2, ahelp1)))), mul(zi, help))), br);
        zi = add(rescale(sub(mul(neg(zi), sub(zi2, mul(3, add(zr2, ahelp2)))), mul(zr, help))),
                 bi);
        zr = temp;
        ++iterations;
        // The limit is tested first, and the escape test uses the squares from before
        // this pass's update: the pass that first finds |z|^2 >= 4 is counted.
        if (iterations >= inskin) break;
        if (add(zr2, zi2) >= escape_bound) break;
    }
    return static_cast<std::int16_t>(iterations);
}

// Built with -ffp-contract=off (4d/CMakeLists.txt): no product is fused into a sum.
std::int16_t kernel(double ar, double ai, double br, double bi, std::int16_t inskin,
                    start_point start) {
    int iterations = 0;
    double zr = start == start_point::minus ? -ar : ar;
    double zi = start == start_point::minus ? -ai : ai;

    const double help = (ar * ai) * 6;
    const double ar2 = ar * ar;
    const double ai2 = ai * ai;
    const double ahelp1 = ar2 - ai2;
    const double ahelp2 = -ahelp1;

    for (;;) {
        const double zr2 = zr * zr;
        const double zi2 = zi * zi;
        const double temp = (zr * (zr2 - 3 * (zi2 + ahelp1)) + zi * help) + br;
        zi = ((-zi) * (zi2 - 3 * (zr2 + ahelp2)) - zr * help) + bi;
        zr = temp;
        ++iterations;
        if (iterations >= inskin) break;
        // Infinite or not a number: the comparison is false and the orbit has left.
        if (!(zr2 + zi2 < 4)) break;
    }
    return static_cast<std::int16_t>(iterations);
}

}  // namespace fourd
