// Where voxels land: the 2:1 isometric projection, the lines of sight through the cube,
// and the part of the cube that can land on the canvas.
//
// The reference walk projects each voxel with `project`, every sum cut to 16 signed bits.
// The fast walk numbers the voxels of a run by j = gr - x, in the order it walks them, and
// works with plain integer sums (`projection`). Both agree on every pixel of the canvas
// unless a cut sum can land on the canvas from outside it; `exact_on_canvas` says when they
// agree, which is always for the origin that centres the cube, and for every origin while
// gr <= 16383 (projection.cpp shows why).
//
// With plain sums the voxels (j, y, z) and (j + 1, y + 1, z + 1) land on the same pixel:
// every voxel lies on the line of sight, the ray, (u, w) = (j - z, y - z). All voxels of a
// ray share one pixel, and no two rays share one (ray_pixel and pixel_ray are inverse).
// The front-first walk keeps a bit per ray (cover_map.hpp). Both walks clip slices, rows and
// runs to the canvas here, so that no voxel whose pixel could only fall off the canvas is
// visited.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/geometry/geometry.hpp"
#include "classic/screen.hpp"

namespace fourd {

struct point16 {
    std::int16_t x, y;
};

constexpr std::int16_t cut16(int v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(v)));
}

// floor(t / 2): a shift right by one, the sign filled in.
constexpr int half_down(int t) {
    const unsigned u = static_cast<unsigned>(t) >> 1;
    return static_cast<int>(t < 0 ? u | 0x80000000u : u);
}

// Voxel (x, y, z) in the walk's own 16-bit screen arithmetic:
// X = x + y + orgx, Y = height - (((x - y) >> 1) + z + orgy).
constexpr point16 project(int x, int y, int z, origin o, int height = screen_height) {
    const int half = half_down(cut16(x - y));
    return {cut16(x + y + o.orgx), cut16(height - cut16(half + z + o.orgy))};
}

// Whole numbers lo ... hi; empty when lo > hi.
struct span {
    int lo = 0, hi = -1;
    constexpr bool empty() const { return lo > hi; }
    constexpr int size() const { return empty() ? 0 : hi - lo + 1; }
    friend constexpr bool operator==(span, span) = default;
};

constexpr span intersect(span a, span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

struct ray {
    int u, w;
};

struct pixel {
    int x, y;
    friend constexpr bool operator==(pixel, pixel) = default;
};

// Where the voxels j0, j0 + 1, ... of a run land: voxel j0 + i at X = x0 - i,
// Y = y0 - floor((d0 - i) / 2).
struct run_place {
    int x0, y0, d0;
};

// Whether the plain sums give the 16-bit projection's pixel for every voxel whose pixel is
// on a canvas of the given size: no cut sum can land on it from outside.
bool exact_on_canvas(int gr, origin o, int width, int height);

// The projection with plain sums, for a cube of gr voxels per edge on a width x height
// canvas.
class projection {
public:
    projection(int gr, origin o, int width, int height)
        : gr_(gr), orgx_(o.orgx), orgy_(o.orgy), width_(width), height_(height) {}

    int gr() const { return gr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Voxel j of row y, slice z.
    pixel voxel_pixel(int j, int y, int z) const {
        return {gr_ + y + orgx_ - j, height_ - orgy_ - z - half_down(gr_ - y - j)};
    }
    static ray voxel_ray(int j, int y, int z) { return {j - z, y - z}; }
    pixel ray_pixel(ray r) const {
        return {gr_ + orgx_ + r.w - r.u, height_ - orgy_ - half_down(gr_ - r.u - r.w)};
    }
    // The ray whose pixel p is (for every p: ray_pixel(pixel_ray(p)) == p).
    ray pixel_ray(pixel p) const {
        const int a = p.x - gr_ - orgx_;       // w - u
        int s = gr_ - 2 * (height_ - orgy_ - p.y);  // u + w, or one more
        if ((s - a) % 2 != 0) --s;                 // u + w has the parity of w - u
        return {(s - a) / 2, (s + a) / 2};
    }
    run_place place(int j0, int y, int z) const {
        return {gr_ + y + orgx_ - j0, height_ - orgy_ - z, gr_ - y - j0};
    }
    bool on_canvas(pixel p) const {
        return p.x >= 0 && p.y >= 0 && p.x < width_ && p.y < height_;
    }

    // The voxels j = 0 ... gr of row y, slice z whose pixels are on the canvas.
    span run_pixels(int y, int z) const;
    // The rows of slice z with a pixel on the canvas: exactly those whose run_pixels are
    // not empty.
    span slice_rows(int z) const;
    // The rays u of ray row w whose pixels are on the canvas.
    span ray_row(int w) const;
    // The ray rows with a ray on the canvas.
    span ray_rows() const;

private:
    int gr_, orgx_, orgy_, width_, height_;
};

}  // namespace fourd
