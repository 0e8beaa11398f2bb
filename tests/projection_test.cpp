#include "classic/projection.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "classic/cover_map.hpp"
#include "classic/run_shading.hpp"
#include "classic/shading.hpp"

namespace fourd {
namespace {

struct cube_case {
    int gr;
    origin o;
    int width, height;
};

// Small cubes on canvases they fit, overhang on every side, or miss; the origins of
// screen_origin and others.
std::vector<cube_case> cube_cases() {
    std::vector<cube_case> cases = {
        {1, {319, 240}, 640, 480},   {2, {318, 239}, 640, 480}, {9, {0, 0}, 16, 16},
        {20, {-5, 3}, 16, 16},       {33, {-20, -9}, 37, 23},   {30, {4, -30}, 37, 23},
        {25, {40, 12}, 100, 60},     {17, {-40, 5}, 20, 30},    {12, {3, 50}, 16, 16},
        {40, {-100, -100}, 16, 16},  {21, {8, 300}, 16, 16},
    };
    std::mt19937 gen(7);
    for (int k = 0; k < 20; ++k) {
        const int gr = std::uniform_int_distribution<int>(1, 40)(gen);
        const int w = std::uniform_int_distribution<int>(1, 50)(gen);
        const int h = std::uniform_int_distribution<int>(1, 50)(gen);
        const auto org = [&](int size) {
            return static_cast<std::int16_t>(std::uniform_int_distribution<int>(-2 * gr - 10, size + 10)(gen));
        };
        cases.push_back({gr, {org(w), org(h)}, w, h});
    }
    return cases;
}

std::string name_of(const cube_case& c) {
    return "gr " + std::to_string(c.gr) + ", origin " + std::to_string(c.o.orgx) + " " +
           std::to_string(c.o.orgy) + ", canvas " + std::to_string(c.width) + "x" +
           std::to_string(c.height);
}

// Every voxel: the plain sums give the walk's 16-bit pixel wherever either is on the
// canvas, its ray leads to the same pixel, and that pixel leads back to the ray.
TEST(Projection, PlainSumsRaysAndPixelsAgree) {
    for (const cube_case& c : cube_cases()) {
        ASSERT_TRUE(exact_on_canvas(c.gr, c.o, c.width, c.height)) << name_of(c);
        const projection p(c.gr, c.o, c.width, c.height);
        for (int z = 0; z < c.gr; ++z)
            for (int y = 0; y < c.gr; ++y)
                for (int j = 0; j <= c.gr; ++j) {
                    const point16 walk = project(c.gr - j, y, z, c.o, c.height);
                    const pixel plain = p.voxel_pixel(j, y, z);
                    const pixel cut{walk.x, walk.y};
                    ASSERT_EQ(p.on_canvas(plain), p.on_canvas(cut)) << name_of(c);
                    if (p.on_canvas(plain)) {
                        ASSERT_EQ(plain, cut) << name_of(c);
                    }
                    const ray r = projection::voxel_ray(j, y, z);
                    ASSERT_EQ(p.ray_pixel(r), plain) << name_of(c);
                    const ray back = p.pixel_ray(plain);
                    ASSERT_EQ(std::make_pair(back.u, back.w), std::make_pair(r.u, r.w)) << name_of(c);
                    const run_place at = p.place(0, y, z);
                    ASSERT_EQ((pixel{at.x0 - j, at.y0 - half_down(at.d0 - j)}), plain);
                }
    }
}

// The spans of runs, slices and ray rows hold exactly the voxels and rays whose pixels are
// on the canvas.
TEST(Projection, SpansAreExactlyWhatIsOnTheCanvas) {
    const auto expect_span = [](span got, const std::vector<int>& in, const std::string& what) {
        if (in.empty()) {
            EXPECT_TRUE(got.empty()) << what << ": " << got.lo << " ... " << got.hi;
        } else {
            EXPECT_EQ(got, (span{in.front(), in.back()})) << what;
            EXPECT_EQ(got.size(), static_cast<int>(in.size())) << what << ": not contiguous";
        }
    };
    for (const cube_case& c : cube_cases()) {
        const projection p(c.gr, c.o, c.width, c.height);
        for (int z = 0; z < c.gr; ++z) {
            std::vector<int> rows;
            for (int y = 0; y < c.gr; ++y) {
                std::vector<int> js;
                for (int j = 0; j <= c.gr; ++j)
                    if (p.on_canvas(p.voxel_pixel(j, y, z))) js.push_back(j);
                expect_span(p.run_pixels(y, z), js,
                            name_of(c) + ", run " + std::to_string(y) + " " + std::to_string(z));
                if (!js.empty()) rows.push_back(y);
            }
            expect_span(p.slice_rows(z), rows, name_of(c) + ", slice " + std::to_string(z));
        }
        std::vector<int> ray_rows;
        for (int w = 1 - c.gr; w <= c.gr - 1; ++w) {
            std::vector<int> us;
            for (int u = 1 - c.gr; u <= c.gr; ++u)
                if (p.on_canvas(p.ray_pixel({u, w}))) us.push_back(u);
            expect_span(p.ray_row(w), us, name_of(c) + ", ray row " + std::to_string(w));
            if (!us.empty()) ray_rows.push_back(w);
        }
        expect_span(p.ray_rows(), ray_rows, name_of(c) + ", ray rows");
    }
}

// The 16-bit sums wrap only beyond 16383 voxels a side, and then land on the canvas only
// from origins far off the centring one.
TEST(Projection, ExactOnTheCanvasUnlessACutSumLandsThere) {
    for (const int gr : {1, 2, 239, 240, 350, 4096, 11200, 16383, 16384, 30000, 32767})
        for (const auto& [w, h] : {std::pair{640, 480}, {16, 16}, {37, 23}, {8192, 8192}}) {
            const origin centred{static_cast<std::int16_t>((w >> 1) - gr),
                                 static_cast<std::int16_t>((h >> 1) - (gr >> 1))};
            EXPECT_TRUE(exact_on_canvas(gr, centred, w, h)) << gr << " on " << w << "x" << h;
            if (gr > 16383) continue;
            for (const origin o : {origin{32767, 32767}, origin{-32768, -32768},
                                   origin{-32768, 32767}, origin{32767, -32768}})
                EXPECT_TRUE(exact_on_canvas(gr, o, w, h)) << gr << " " << o.orgx << " " << o.orgy;
        }
    // x + y + orgx = 65541 for x = 30000, y = 25541: the walk plots that voxel at X = 5.
    const origin far{10000, 100};
    EXPECT_EQ(project(30000, 25541, 0, far).x, 5);
    EXPECT_FALSE(exact_on_canvas(30000, far, 640, 480));
    // ((x - y) >> 1) + z + orgy = 65537 for x = 30000, y = 0, z = 29999, orgy = 20538: the
    // walk plots that voxel on the last row.
    const origin high{-32000, 20538};
    EXPECT_EQ(project(30000, 0, 29999, high).y, 479);
    EXPECT_FALSE(exact_on_canvas(30000, high, 640, 480));
}

// The map against a plain set of painted pixels, read and painted through windows that
// start anywhere in a run, words straddling the rows' words.
TEST(CoverMap, ReadsAndPaintsLikeASetOfPixels) {
    std::mt19937 gen(11);
    for (const cube_case& c : {cube_case{150, {-20, 30}, 100, 60}, cube_case{70, {250, 205}, 640, 480},
                               cube_case{130, {-60, -40}, 37, 23}}) {
        const projection p(c.gr, c.o, c.width, c.height);
        cover_map map(p);
        std::set<std::pair<int, int>> painted;
        const auto open = [&](int j, int y, int z) {
            const pixel px = p.voxel_pixel(j, y, z);
            return j > 0 && j <= c.gr && p.on_canvas(px) && !painted.count({px.x, px.y});
        };
        for (int k = 0; k < 3000; ++k) {
            const int y = std::uniform_int_distribution<int>(0, c.gr - 1)(gen);
            const int z = std::uniform_int_distribution<int>(0, c.gr - 1)(gen);
            const int j0 = std::uniform_int_distribution<int>(0, c.gr)(gen);
            const int words = std::uniform_int_distribution<int>(1, 3)(gen);
            std::vector<std::uint64_t> bits(words), paint(words);
            map.open_pixels(y, z, j0, words, bits.data());
            for (int v = 0; v < 64 * words; ++v) {
                const bool got = (bits[v / 64] >> (v % 64)) & 1;
                ASSERT_EQ(got, open(j0 + v, y, z)) << name_of(c) << ", run " << y << " " << z
                                                   << ", pixel " << j0 + v << " from " << j0;
                if (got && gen() % 4 == 0) paint[v / 64] |= std::uint64_t{1} << (v % 64);
            }
            if (k % 2) {
                map.paint(y, z, j0, words, paint.data());
                for (int v = 0; v < 64 * words; ++v)
                    if ((paint[v / 64] >> (v % 64)) & 1) {
                        const pixel px = p.voxel_pixel(j0 + v, y, z);
                        painted.insert({px.x, px.y});
                    }
            } else {
                // One voxel's pixel at a time, as the caller of a team does.
                const pixel px = p.voxel_pixel(std::uniform_int_distribution<int>(0, c.gr)(gen), y, z);
                if (p.on_canvas(px)) {
                    EXPECT_EQ(map.paint_pixel(px), painted.insert({px.x, px.y}).second) << name_of(c);
                }
            }
        }
    }
}

// The run shading gives the pixels that `shading` gives voxel by voxel, for windows of a
// run that start at its first voxel or later, of lengths around the 64-bit words.
TEST(RunShading, SameAsShadingVoxelByVoxel) {
    std::mt19937 gen(3);
    for (const int length : {1, 2, 3, 63, 64, 65, 127, 128, 130, 200})
        for (int trial = 0; trial < 40; ++trial) {
            const std::int16_t inskin = static_cast<std::int16_t>(gen() % 3 == 0 ? 1 : 20);
            const std::int16_t outskin = 12;
            // Counts of the whole run: solid or not, equal or not, in runs of a few.
            std::vector<std::int16_t> counts(static_cast<std::size_t>(length));
            std::int16_t now = 1;
            for (auto& c : counts) {
                if (gen() % 3 == 0) now = static_cast<std::int16_t>(gen() % 2 ? inskin : 1 + gen() % 19);
                c = now;
            }
            const run_place at{500, 300, 77};
            std::vector<std::tuple<int, int, int>> expected;
            shading sh{inskin, outskin};
            sh.start_run();
            for (int j = 0; j < length; ++j)
                if (const int c = sh.step(counts[static_cast<std::size_t>(j)]))
                    expected.emplace_back(at.x0 - j, at.y0 - half_down(at.d0 - j), c);
            // A window from j0 with its first two pixels closed unless it starts the run.
            const int j0 = trial % 2 ? 0 : std::min(length - 1, static_cast<int>(gen() % 70));
            const int words = (length - j0 + 63) / 64;
            std::vector<std::uint64_t> solid(words), equal(words), open(words), painted(words);
            for (int v = 0; v < length - j0; ++v) {
                const std::int16_t c = counts[static_cast<std::size_t>(j0 + v)];
                const std::uint64_t b = std::uint64_t{1} << (v % 64);
                if (c >= outskin) solid[v / 64] |= b;
                if (c == inskin) equal[v / 64] |= b;
                if (j0 == 0 || v >= 2) open[v / 64] |= b;
            }
            // Bits past the run's end are arbitrary.
            if ((length - j0) % 64) {
                solid.back() |= ~std::uint64_t{0} << ((length - j0) % 64);
                equal.back() |= ~std::uint64_t{0} << ((length - j0) % 64);
            }
            std::vector<std::tuple<int, int, int>> got;
            shade_run(solid.data(), equal.data(), open.data(), words,
                      run_place{at.x0 - j0, at.y0, at.d0 - j0},
                      [&](int x, int y, int c) { got.emplace_back(x, y, c); }, painted.data());
            std::vector<std::tuple<int, int, int>> want;
            for (const auto& e : expected)
                if (at.x0 - std::get<0>(e) >= j0 + (j0 ? 2 : 0)) want.push_back(e);
            EXPECT_EQ(got, want) << "length " << length << ", from " << j0 << ", trial " << trial;
            int plotted = 0;
            for (const auto w : painted) plotted += std::popcount(w);
            EXPECT_EQ(plotted, static_cast<int>(got.size()));
        }
}

}  // namespace
}  // namespace fourd
