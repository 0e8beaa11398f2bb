#include "lit/shade.hpp"

#include <algorithm>
#include <cmath>

namespace fourd {
namespace {

float to_linear(std::uint8_t v) {
    const double c = v / 255.0;
    return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

vec3 unit(vec3 v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n == 0) return v;
    return {v[0] / n, v[1] / n, v[2] / n};
}

double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

vec3 mix(const camera& c, double r, double u, double b) {
    vec3 v;
    for (std::size_t a = 0; a < 3; ++a) v[a] = r * c.right()[a] + u * c.up()[a] + b * c.back()[a];
    return unit(v);
}

// Directions spread evenly over the sphere (a Fibonacci spiral).
constexpr int open_directions = 32;
std::array<vec3, open_directions> spread() {
    std::array<vec3, open_directions> d{};
    const double golden = 3.14159265358979323846 * (3 - std::sqrt(5.0));
    for (int i = 0; i < open_directions; ++i) {
        const double z = 1 - (i + 0.5) * 2.0 / open_directions;
        const double r = std::sqrt(1 - z * z);
        d[static_cast<std::size_t>(i)] = {r * std::cos(golden * i), r * std::sin(golden * i), z};
    }
    return d;
}
const std::array<vec3, open_directions> directions = spread();

}  // namespace

const std::vector<rgb8>& default_palette() {
    static const std::vector<rgb8> p = {{0x1d, 0x2b, 0x6b}, {0x25, 0x6f, 0xb0}, {0x2f, 0xa8, 0xa6},
                                        {0x8c, 0xcf, 0x6e}, {0xf2, 0xd1, 0x5c}, {0xf4, 0xa2, 0x59}};
    return p;
}

lit_palette::lit_palette(const std::vector<rgb8>& colours) {
    for (const rgb8 c : colours.empty() ? default_palette() : colours)
        linear_.push_back({to_linear(c.r), to_linear(c.g), to_linear(c.b)});
}

rgbf lit_palette::at(double t) const {
    t = std::clamp(t, 0.0, 1.0) * static_cast<double>(linear_.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(t), linear_.size() - 2);
    const float f = static_cast<float>(t - static_cast<double>(i));
    const rgbf a = linear_[i], b = linear_[i + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

lighting::lighting(const camera& c)
    : key(mix(c, -0.5, 0.75, 0.45)), fill(mix(c, 0.7, -0.1, 0.6)), sky(c.up()), back(c.back()) {}

vec3 surface_normal(const solid_body& b, const int v[3], int face, const vec3& dir) {
    const int outskin = std::max<int>(b.outskin(), 1);
    auto field = [&](int i, int j, int k) {
        return static_cast<double>(std::min(b.count(i, j, k), outskin)) / outskin;
    };
    vec3 g{0, 0, 0};
    for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!di && !dj && !dk) continue;
                const double f = field(v[0] + di, v[1] + dj, v[2] + dk);
                // Sobel's weights: the nearer neighbours count more.
                const double w = 1.0 / (di * di + dj * dj + dk * dk);
                g[0] += di * w * f;
                g[1] += dj * w * f;
                g[2] += dk * w * f;
            }
    vec3 n = unit({-g[0], -g[1], -g[2]});
    vec3 facing{0, 0, 0};
    facing[static_cast<std::size_t>(face)] = dir[static_cast<std::size_t>(face)] > 0 ? -1 : 1;
    // A normal that turns away from the face the ray came through is no help.
    if (dot(n, facing) < 0.1) n = unit({n[0] + facing[0], n[1] + facing[1], n[2] + facing[2]});
    if (dot(n, facing) < 0.1) n = facing;
    return n;
}

void field_gradients(const solid_body& b, int i0, int j0, int k0, vec3 (&corners)[8]) {
    const int outskin = std::max<int>(b.outskin(), 1);
    double f[4][4][4];
    for (int c = 0; c < 4; ++c)
        for (int bb = 0; bb < 4; ++bb)
            for (int a = 0; a < 4; ++a)
                f[c][bb][a] = static_cast<double>(
                                  std::min(b.count(i0 - 1 + a, j0 - 1 + bb, k0 - 1 + c), outskin)) /
                              outskin;
    for (int corner = 0; corner < 8; ++corner) {
        const int di = corner & 1, dj = corner >> 1 & 1, dk = corner >> 2;
        vec3 at{0, 0, 0};
        for (int ok = -1; ok <= 1; ++ok)
            for (int oj = -1; oj <= 1; ++oj)
                for (int oi = -1; oi <= 1; ++oi) {
                    if (!oi && !oj && !ok) continue;
                    const double value = f[1 + dk + ok][1 + dj + oj][1 + di + oi] / (oi * oi + oj * oj + ok * ok);
                    at[0] += oi * value;
                    at[1] += oj * value;
                    at[2] += ok * value;
                }
        corners[corner] = at;
    }
}

vec3 normal_at(const solid_body& b, const vec3& p, const vec3& voxel_normal) {
    return normal_at(p, voxel_normal,
                     [&](int i, int j, int k, vec3(&corners)[8]) { field_gradients(b, i, j, k, corners); });
}

vec3 normal_between(const double u, const double v, const double w, const vec3 (&corners)[8],
                    const vec3& voxel_normal) {
    vec3 g{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const int di = corner & 1, dj = corner >> 1 & 1, dk = corner >> 2;
        const double weight = (di ? u : 1 - u) * (dj ? v : 1 - v) * (dk ? w : 1 - w);
        for (std::size_t a = 0; a < 3; ++a) g[a] += weight * corners[corner][a];
    }
    if (dot(g, g) < 1e-9) return voxel_normal;
    vec3 n = unit({-g[0], -g[1], -g[2]});
    // Never away from the voxel's own normal, which faces the ray.
    if (dot(n, voxel_normal) < 0.2)
        n = unit({n[0] + voxel_normal[0], n[1] + voxel_normal[1], n[2] + voxel_normal[2]});
    if (dot(n, voxel_normal) < 0.2) n = voxel_normal;
    return n;
}

float openness(const solid_body& b, const int v[3], const vec3& n) {
    static constexpr double reach[] = {1.5, 3.0, 6.0, 12.0};
    static constexpr double weight[] = {1.0, 0.8, 0.55, 0.35};
    double hidden = 0, all = 0;
    for (const vec3& d : directions) {
        const double c = dot(d, n);
        if (c <= 0.05) continue;
        for (std::size_t r = 0; r < 4; ++r) {
            const double w = c * weight[r];
            const int i = static_cast<int>(std::floor(v[0] + 0.5 + n[0] * 0.5 + d[0] * reach[r]));
            const int j = static_cast<int>(std::floor(v[1] + 0.5 + n[1] * 0.5 + d[1] * reach[r]));
            const int k = static_cast<int>(std::floor(v[2] + 0.5 + n[2] * 0.5 + d[2] * reach[r]));
            all += w;
            if (b.solid(i, j, k)) hidden += w;
        }
    }
    return all > 0 ? static_cast<float>(1 - hidden / all) : 1.f;
}

float company(const solid_body& b, const int v[3]) {
    int n = 0;
    for (int d = 0; d < 27; ++d)
        if (d != 13) n += b.solid(v[0] + d % 3 - 1, v[1] + d / 3 % 3 - 1, v[2] + d / 9 - 1);
    return static_cast<float>(std::min(n, 6)) / 6.f;
}

rgbf shade(const surface& s, rgbf albedo, const lighting& l) {
    const double key = std::max(0.0, dot(s.normal, l.key)) * s.lit;
    const double fill = std::max(0.0, dot(s.normal, l.fill));
    const double sky = 0.6 + 0.4 * dot(s.normal, l.sky);
    const double open = s.open;
    const double diffuse = 0.95 * key * (0.45 + 0.55 * open) + 0.22 * fill * open + 0.32 * sky * open * open;
    vec3 h = unit({l.key[0] + l.back[0], l.key[1] + l.back[1], l.key[2] + l.back[2]});
    const double gloss = 0.16 * std::pow(std::max(0.0, dot(s.normal, h)), 40.0) * s.lit;
    // Dust (voxels with few solid ones around them) is drawn dimmer than the body.
    const double dim = 0.3 + 0.7 * s.company;
    const auto f = [&](float a) { return static_cast<float>((a * diffuse + gloss) * dim); };
    return {f(albedo.r), f(albedo.g), f(albedo.b)};
}

rgbf background_at(double y) {
    // From a slate blue above to near black below.
    const double top[] = {0.045, 0.055, 0.085}, bottom[] = {0.006, 0.007, 0.010};
    const double t = std::clamp(y, 0.0, 1.0);
    return {static_cast<float>(top[0] + (bottom[0] - top[0]) * t),
            static_cast<float>(top[1] + (bottom[1] - top[1]) * t),
            static_cast<float>(top[2] + (bottom[2] - top[2]) * t)};
}

std::uint8_t srgb8(float linear) {
    const double c = std::clamp(static_cast<double>(linear), 0.0, 1.0);
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(s * 255 + 0.5);
}

}  // namespace fourd
