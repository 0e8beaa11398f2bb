#include "lit/camera.hpp"

#include <algorithm>
#include <cmath>

namespace fourd {
namespace {

constexpr double pi = 3.14159265358979323846;
// The bounding sphere's diameter as a part of the canvas's shorter side.
constexpr double fill = 0.96;

double radians(double degrees) { return degrees * (pi / 180); }

// Exact at whole quarter turns, so that a view along an axis has rays exactly along it.
double cos_deg(double d) {
    const double q = std::fmod(d, 360.0);
    if (q == 0) return 1;
    if (q == 90 || q == -270 || q == 270 || q == -90) return 0;
    if (q == 180 || q == -180) return -1;
    return std::cos(radians(d));
}
double sin_deg(double d) { return cos_deg(d - 90); }

// From the camera's frame (x = gr - i) to the body's: x turned around.
vec3 body_direction(double x, double y, double z) { return {-x, y, z}; }

vec3 normalised(vec3 v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}

}  // namespace

camera::camera(const lit_settings& l, body_extent e, canvas size) {
    const double cy = cos_deg(l.yaw), sy = sin_deg(l.yaw), cp = cos_deg(l.pitch),
                 sp = sin_deg(l.pitch);
    // In the camera's frame: back (towards the eye) = (-sy cp, cy cp, sp), right = (cy, sy, 0),
    // up = right x back.
    back_ = body_direction(-sy * cp, cy * cp, sp);
    right_ = body_direction(cy, sy, 0);
    up_ = body_direction(sy * sp, -cy * sp, cp);
    centre_ = {e.nx / 2.0, e.ny / 2.0, e.nz / 2.0};
    radius_ = 0.5 * std::sqrt(double(e.nx) * e.nx + double(e.ny) * e.ny + double(e.nz) * e.nz);
    half_w_ = size.width / 2.0;
    half_h_ = size.height / 2.0;
    const double shorter = std::min(size.width, size.height);
    ortho_ = l.lens == 0;
    if (ortho_) {
        scale_ = fill * shorter / (2 * radius_);  // pixels per voxel
        distance_ = 2 * radius_;
    } else {
        // The half angle of the shorter side's field of view; scale_ is then tan(angle)
        // per pixel.
        const double tan_w = std::tan(radians(l.lens) / 2);
        const double per_pixel = tan_w / half_w_;
        const double tan_short = per_pixel * shorter / 2;
        const double half_short = std::atan(tan_short);
        distance_ = radius_ / (std::sin(half_short) * fill);
        scale_ = per_pixel;
    }
}

std::array<double, 2> camera::pixel_of(const vec3& p) const {
    double u = 0, v = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        u += (p[c] - centre_[c]) * right_[c];
        v += (p[c] - centre_[c]) * up_[c];
    }
    return {half_w_ + u * scale_, half_h_ - v * scale_};
}

ray3 camera::ray_at(double x, double y) const {
    const double a = x - half_w_, b = half_h_ - y;
    if (ortho_) {
        const double u = a / scale_, v = b / scale_;
        ray3 r;
        for (std::size_t c = 0; c < 3; ++c) {
            r.origin[c] = centre_[c] + u * right_[c] + v * up_[c] + distance_ * back_[c];
            r.dir[c] = -back_[c];
        }
        return r;
    }
    const double u = a * scale_, v = b * scale_;
    vec3 d;
    ray3 r;
    for (std::size_t c = 0; c < 3; ++c) {
        d[c] = u * right_[c] + v * up_[c] - back_[c];
        r.origin[c] = centre_[c] + distance_ * back_[c];
    }
    r.dir = normalised(d);
    return r;
}

}  // namespace fourd
