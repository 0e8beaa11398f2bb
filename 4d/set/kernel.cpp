#include "set/kernel.hpp"

namespace fourd {

std::int16_t kernel(fix13 ar, fix13 ai, fix13 br, fix13 bi, std::int16_t inskin) {
    int iterations = 0;
    fix13 zr = neg(ar);
    fix13 zi = neg(ai);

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

}  // namespace fourd
