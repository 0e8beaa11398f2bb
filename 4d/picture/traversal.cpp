#include "picture/traversal.hpp"

#include "picture/shading.hpp"
#include "set/kernel.hpp"

namespace fourd {

bool traverse(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
              const slice_done& done) {
    shading sh{inskin, outskin};
    const fix13 bi = g.wecke;
    fix13 br = g.zecke;
    for (int z = 0; z < g.gr; ++z) {
        fix13 ai = g.yecke;
        for (int y = 0; y < g.gr; ++y) {
            fix13 ar = g.xecke;
            sh.start_run();
            for (int x = g.gr; x > -1; --x) {
                const int c = sh.step(kernel(ar, ai, br, bi, inskin));
                if (c != no_pixel) {
                    const point16 p = project(x, y, z, o);
                    putpixel(s, p.x, p.y, c);
                }
                ar = add(ar, g.spaltex);
            }
            ai = add(ai, g.spaltey);
        }
        br = add(br, g.spaltez);
        if (done && !done(z)) return false;
    }
    return true;
}

}  // namespace fourd
