#include "classic/pick.hpp"

#include "classic/projection.hpp"

namespace fourd {

std::array<double, 4> point_of_voxel(const sampling& sm, int x, int y, int z) {
    const int j = sm.gr() - x;
    if (sm.numbers == precision::fix13) {
        // As the walk reaches them: by wrapping sums, that is modulo 2^32.
        const geometry& g = sm.fix;
        const auto at = [](fix13 start, fix13 step, int k) {
            return static_cast<double>(wrap(bits(start) + bits(step) * static_cast<std::uint32_t>(k))) / scale;
        };
        return point_of(sm.axes, at(g.xecke, g.spaltex, j), at(g.yecke, g.spaltey, y),
                        at(g.zecke, g.spaltez, z), static_cast<double>(g.wecke) / scale);
    }
    const geometry_f64& g = sm.f64;
    return point_of(sm.axes, g.xecke + j * g.spaltex, g.yecke + y * g.spaltey,
                    g.zecke + z * g.spaltez, g.wecke);
}

std::optional<picked> voxel_at(const sampling& sm, const screen& s, int px, int py) {
    if (px < 0 || py < 0 || px >= s.width || py >= s.height || s.depth.empty()) return std::nullopt;
    const int z = s.depth[static_cast<std::size_t>(py) * static_cast<std::size_t>(s.width) +
                          static_cast<std::size_t>(px)];
    if (z < 0) return std::nullopt;
    const int gr = sm.gr();
    const ray r = projection(gr, sm.o, s.width, s.height).pixel_ray({px, py});
    // The pixel is voxel j's; the solid one is voxel j - 1 of the same run.
    const int j = r.u + z - 1, y = r.w + z;
    if (j < 0 || j > gr || y < 0 || y >= gr) return std::nullopt;
    picked p;
    p.x = gr - j;
    p.y = y;
    p.z = z;
    p.point = point_of_voxel(sm, p.x, p.y, p.z);
    return p;
}

}  // namespace fourd
