// The first solid voxel along a ray (camera.hpp makes the rays, solid_body.hpp holds the
// voxels, shade.hpp lights what is found). Voxels are unit cubes; the walk goes from voxel
// to voxel through the planes between them, always through the plane the ray meets first,
// and on a tie through the plane of the lowest axis (x, y, z). The distance to a plane is
// computed afresh each time from its index, never summed up, so that the voxels a ray
// passes depend on nothing but the ray.
//
// Two walks find the same voxel for every ray: the reference looks at every voxel in turn;
// the fast one passes an empty block (or region of blocks, or the box of empty blocks
// around an empty one) at once, landing on the voxel the reference reaches when it leaves
// it, found by counting the planes the reference would cross before the box's exit plane.
#pragma once

#include <cmath>
#include <limits>

#include "body/solid_body.hpp"
#include "lit/camera.hpp"

namespace fourd {

struct voxel_hit {
    bool found = false;
    int v[3] = {0, 0, 0};
    double t = 0;   // where the ray enters the voxel
    int face = 0;   // the axis of the plane it enters through
};

class voxel_walk {
public:
    // From distance t_min on; false when the ray misses the cube from there.
    bool start(const body_extent& e, const ray3& r, double t_min) {
        const int n[3] = {e.nx, e.ny, e.nz};
        double t0 = t_min, t1 = std::numeric_limits<double>::infinity();
        face_ = 0;
        for (int a = 0; a < 3; ++a) {
            o_[a] = r.origin[static_cast<std::size_t>(a)];
            const double d = r.dir[static_cast<std::size_t>(a)];
            d_[a] = d;
            step_[a] = d > 0 ? 1 : d < 0 ? -1 : 0;
            n_[a] = n[a];
            if (step_[a] == 0) {
                inv_[a] = 0;
                if (!(o_[a] >= 0 && o_[a] <= n[a])) return false;
                continue;
            }
            inv_[a] = 1 / d;
            double lo = (0 - o_[a]) * inv_[a], hi = (n[a] - o_[a]) * inv_[a];
            if (lo > hi) std::swap(lo, hi);
            if (lo > t0) {
                t0 = lo;
                face_ = a;
            }
            if (hi < t1) t1 = hi;
        }
        if (!(t0 <= t1)) return false;
        t_ = t0;
        for (int a = 0; a < 3; ++a) {
            const double p = o_[a] + t0 * r.dir[static_cast<std::size_t>(a)];
            v_[a] = !(p > 0) ? 0 : p >= n[a] - 1 ? n[a] - 1 : static_cast<int>(std::floor(p));
        }
        next_planes();
        return true;
    }

    // Into the next voxel; false when that leaves the cube.
    bool step() {
        int a = 0;
        if (tn_[1] < tn_[a]) a = 1;
        if (tn_[2] < tn_[a]) a = 2;
        const double t = tn_[a];
        if (t == std::numeric_limits<double>::infinity()) return false;
        v_[a] += step_[a];
        t_ = t;
        face_ = a;
        tn_[a] = plane_t(a, next_plane(a));
        return v_[a] >= 0 && v_[a] < n_[a];
    }

    // Out of the aligned cell of side 2^shift the voxel lies in, onto the voxel the
    // reference reaches there; false when that leaves the cube.
    bool leave_cell(int shift) {
        const int side = 1 << shift;
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = v_[a] & ~(side - 1);
            hi[a] = lo[a] + side - 1;
        }
        return leave_box(lo, hi);
    }

    // Out of the box of voxels lo ... hi (on each axis, the voxel within it), onto the voxel
    // the reference reaches when it leaves the box; false when that leaves the cube.
    bool leave_box(const int lo[3], const int hi[3]) {
        double exit[3];
        for (int a = 0; a < 3; ++a)
            exit[a] = step_[a] > 0   ? plane_t(a, hi[a] + 1)
                      : step_[a] < 0 ? plane_t(a, lo[a])
                                     : std::numeric_limits<double>::infinity();
        int x = 0;
        for (int a = 1; a < 3; ++a)
            if (exit[a] < exit[x]) x = a;
        const double t = exit[x];
        if (t == std::numeric_limits<double>::infinity()) return false;
        for (int b = 0; b < 3; ++b) {
            if (b == x || step_[b] == 0) continue;
            // The planes of axis b the reference crosses before the exit: those nearer,
            // or as near with a lower axis.
            auto before = [&](int plane) {
                const double tb = plane_t(b, plane);
                return tb < t || (tb == t && b < x);
            };
            // In a small box the planes are counted one by one from the voxel; in a large one
            // from a guess where the ray leaves it (either way the first plane not crossed).
            const bool small = hi[b] - lo[b] < 8;
            const double p = o_[b] + t * d_[b];
            int e;
            if (step_[b] > 0) {
                e = small || !(p > v_[b]) ? v_[b] : p >= hi[b] ? hi[b] : static_cast<int>(std::floor(p));
                while (e > v_[b] && !before(e)) --e;
                while (e < hi[b] && before(e + 1)) ++e;
            } else {
                e = small || !(p < v_[b]) ? v_[b] : p <= lo[b] ? lo[b] : static_cast<int>(std::floor(p));
                while (e < v_[b] && !before(e + 1)) ++e;
                while (e > lo[b] && before(e)) --e;
            }
            v_[b] = e;
        }
        v_[x] = step_[x] > 0 ? hi[x] + 1 : lo[x] - 1;
        t_ = t;
        face_ = x;
        // A box may reach beyond the cube: the reference has left it then.
        for (int a = 0; a < 3; ++a)
            if (v_[a] < 0 || v_[a] >= n_[a]) return false;
        next_planes();
        return true;
    }

    const int* voxel() const { return v_; }
    voxel_hit hit() const {
        voxel_hit h;
        h.found = true;
        h.v[0] = v_[0];
        h.v[1] = v_[1];
        h.v[2] = v_[2];
        h.t = t_;
        h.face = face_;
        return h;
    }

private:
    double plane_t(int a, int plane) const {
        if (step_[a] == 0) return std::numeric_limits<double>::infinity();
        return (static_cast<double>(plane) - o_[a]) * inv_[a];
    }
    int next_plane(int a) const { return step_[a] > 0 ? v_[a] + 1 : v_[a]; }
    // The distances to the next plane of each axis, kept from step to step (each the same
    // number plane_t gives: computed from the plane's index, not summed).
    void next_planes() {
        for (int a = 0; a < 3; ++a) tn_[a] = plane_t(a, next_plane(a));
    }

    double o_[3] = {0, 0, 0}, d_[3] = {0, 0, 0}, inv_[3] = {0, 0, 0}, tn_[3] = {0, 0, 0}, t_ = 0;
    int v_[3] = {0, 0, 0}, step_[3] = {0, 0, 0}, n_[3] = {0, 0, 0}, face_ = 0;
};

// Every voxel in turn.
inline voxel_hit trace_reference(const solid_body& b, const ray3& r, double t_min = 0) {
    voxel_walk w;
    if (!w.start(b.extent(), r, t_min)) return {};
    do {
        const int* v = w.voxel();
        if (b.solid(v[0], v[1], v[2])) return w.hit();
    } while (w.step());
    return {};
}

// Empty regions and boxes of empty blocks at once; within a mixed block, its empty cells of 4^3 (smaller
// cells cost more to leave than to walk through).
inline voxel_hit trace_fast(const solid_body& b, const ray3& r, double t_min = 0) {
    voxel_walk w;
    if (!w.start(b.extent(), r, t_min)) return {};
    while (true) {
        const int* v = w.voxel();
        if (b.empty_region(v[0] >> region_shift, v[1] >> region_shift, v[2] >> region_shift)) {
            if (!w.leave_cell(region_shift)) return {};
            continue;
        }
        const int bi = v[0] >> block_shift, bj = v[1] >> block_shift, bk = v[2] >> block_shift;
        const block_kind kd = b.kind_of_block(bi, bj, bk);
        if (kd == block_kind::empty) {
            // The empty blocks within `clear` of this one, at once.
            const int clear = b.clearance(bi, bj, bk), c[3] = {bi, bj, bk};
            int lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                lo[a] = (c[a] - clear) << block_shift;
                hi[a] = ((c[a] + clear + 1) << block_shift) - 1;
            }
            if (!w.leave_box(lo, hi)) return {};
            continue;
        }
        if (kd == block_kind::full) return w.hit();
        const solid_body::voxels& m = b.mixed_block(bi, bj, bk);
        // Within the block until the walk leaves it.
        while ((v[0] >> block_shift) == bi && (v[1] >> block_shift) == bj &&
               (v[2] >> block_shift) == bk) {
            const int i = v[0] & 7, j = v[1] & 7, k = v[2] & 7;
            bool more;
            if (!((m.quads >> ((i >> 2) | (j >> 2) << 1 | (k >> 2) << 2)) & 1u)) {
                more = w.leave_cell(2);
            } else {
                if (m.solid_at(static_cast<unsigned>(i | j << 3 | k << 6))) return w.hit();
                more = w.step();
            }
            if (!more) return {};
        }
    }
}

struct reference_tracer {
    voxel_hit operator()(const solid_body& b, const ray3& r, double t_min = 0) const {
        return trace_reference(b, r, t_min);
    }
};
struct fast_tracer {
    voxel_hit operator()(const solid_body& b, const ray3& r, double t_min = 0) const {
        return trace_fast(b, r, t_min);
    }
};

}  // namespace fourd
