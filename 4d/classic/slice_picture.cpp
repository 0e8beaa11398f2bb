#include "classic/slice_picture.hpp"

#include "classic/projection.hpp"

namespace fourd {

void slice_painter::plot(const count_slice& c, screen& s) {
    const sampling& sm = sm_;
    shading& sh = sh_;
    const int gr = sm.gr();
    const int z = c.k;
    for (int y = 0; y < gr; ++y) {
        sh.start_run();
        for (int x = gr; x > -1; --x) {
            const int colour = sh.step(c.at(gr - x, y));
            if (colour == no_pixel) continue;
            const point16 at = project(x, y, z, sm.o, sm.size.height);
            putpixel(s, at.x, at.y, colour);
            if (!s.depth.empty() && at.x >= 0 && at.y >= 0 && at.x < s.width && at.y < s.height)
                s.depth[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(s.width) +
                        static_cast<std::size_t>(at.x)] = static_cast<std::int16_t>(z);
        }
    }
}

}  // namespace fourd
