#include "classic/traversal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "classic/palette.hpp"
#include "core/kernel/kernel.hpp"
#include "typical.hpp"

namespace fourd {
namespace {

// The typical entries, with a resolution small enough for a test.
entries values(std::int16_t gr, std::int16_t inskin = 20, std::int16_t outskin = 12) {
    return testing::typical_entries(gr, inskin, outskin);
}

// Every voxel at the origin of the parameter space.
entries at_origin(std::int16_t gr, std::int16_t inskin, std::int16_t outskin) {
    entries e = values(gr, inskin, outskin);
    e.fxecke = e.fyecke = e.fzecke = e.fseite = 0;
    return e;
}

struct plot {
    int z, x, y, c;  // slice, screen position, colour
    friend bool operator==(const plot&, const plot&) = default;
    friend auto operator<=>(const plot&, const plot&) = default;
};

std::ostream& operator<<(std::ostream& os, const plot& p) {
    return os << "{z " << p.z << ": " << p.x << "," << p.y << " c" << p.c << "}";
}

struct walked {
    std::vector<plot> plots;  // by slice, each slice in screen order; z = -1: after the last
    std::vector<int> slices;  // as told to the callback
    bool complete = false;
};

std::unique_ptr<screen> opened() {
    auto s = std::make_unique<screen>();
    initgraph(*s);
    load_palette(*s);
    return s;
}

// Collects the pixels on the screen as plots of slice z and blanks them.
void take_pixels(screen& s, int z, std::vector<plot>& out) {
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (const int c = s.at(x, y)) {
                out.push_back({z, x, y, c});
                s.pixels[y * screen_width + x] = 0;
            }
}

// Walks the cube of the entries and records what each slice plotted. Within one slice no
// two voxels share a pixel, so every lit pixel is exactly one plot.
walked walk(const entries& e, int stop_after = -1) {
    const geometry g = std::get<geometry>(make_geometry(e));
    auto s = opened();
    walked w;
    w.complete = traverse(g, screen_origin(g.gr), e.inskin, e.outskin, *s, [&](int z) {
        w.slices.push_back(z);
        take_pixels(*s, z, w.plots);
        return z != stop_after;
    });
    take_pixels(*s, -1, w.plots);
    return w;
}

std::map<int, int> colour_counts(const std::vector<plot>& plots) {
    std::map<int, int> n;
    for (const plot& p : plots) ++n[p.c];
    return n;
}

std::vector<int> up_to(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST(Project, SixteenBitScreenArithmetic) {
    struct project_case {
        std::int16_t gr;
        int x, y, z;
        int px, py;
    };
    const project_case cases[] = {
        {100, 0, 0, 0, 220, 290},
        {100, 100, 0, 0, 320, 240},
        {2, 0, 1, 1, 319, 241},  // (0 - 1) >> 1 is -1
        {3, 2, 0, 0, 319, 240},
        {3, 1, 0, 0, 318, 241},
        {3, 0, 0, 0, 317, 241},
        {350, 0, 0, 0, -30, 415},
        // Where the sums leave 16 bits they wrap.
        {32767, 32767, 32767, 32766, -32449, -16143},
        {32767, 32767, 0, 32766, 320, -32526},
        {32767, 0, 32766, 0, 319, -32530},
    };
    for (const auto& c : cases) {
        const point16 p = project(c.x, c.y, c.z, screen_origin(c.gr));
        EXPECT_EQ(p.x, c.px) << "gr " << c.gr << " voxel " << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(p.y, c.py) << "gr " << c.gr << " voxel " << c.x << "," << c.y << "," << c.z;
    }
}

TEST(Project, FirstRunSpansTheDrawingsWidth) {
    for (const std::int16_t gr : {1, 2, 50, 100, 101, 239, 350, 32767}) {
        const origin o = screen_origin(gr);
        const point16 first = project(gr, 0, 0, o), last = project(0, 0, 0, o);
        EXPECT_EQ(first.x, 320) << gr;
        EXPECT_EQ(first.y, 240) << gr;
        EXPECT_EQ(last.x, 320 - gr) << gr;
        EXPECT_EQ(last.y, 240 + gr / 2) << gr;
    }
}

TEST(Project, DrawingIsCentred) {
    struct box_case {
        std::int16_t gr;
        bool plotted_only;  // leave out x = gr, which never gets a pixel
        int xmin, xmax, ymin, ymax;
    };
    const box_case cases[] = {
        {50, false, 270, 369, 191, 290},
        {51, false, 269, 370, 190, 290},
        {239, false, 81, 558, 2, 478},
        {350, true, -30, 668, -108, 590},
    };
    for (const auto& c : cases) {
        const origin o = screen_origin(c.gr);
        // X and Y are monotone in every index, so the corners of the index box suffice.
        int xmin = 1 << 20, xmax = -xmin, ymin = xmin, ymax = -xmin;
        for (const int x : {0, c.plotted_only ? c.gr - 1 : int{c.gr}})
            for (const int y : {0, c.gr - 1})
                for (const int z : {0, c.gr - 1}) {
                    const point16 p = project(x, y, z, o);
                    xmin = std::min<int>(xmin, p.x);
                    xmax = std::max<int>(xmax, p.x);
                    ymin = std::min<int>(ymin, p.y);
                    ymax = std::max<int>(ymax, p.y);
                }
        EXPECT_EQ(std::tie(xmin, xmax, ymin, ymax), std::tie(c.xmin, c.xmax, c.ymin, c.ymax))
            << "gr " << c.gr;
    }
}

TEST(Traversal, ResolutionOne) {
    struct one_case {
        const char* what;
        entries e;
        std::vector<plot> expected;
    };
    entries centre_then_out = at_origin(1, 20, 12);
    centre_then_out.fseite = 3;  // x = 1 at a = 0, b = 0; x = 0 at ar = 3
    const one_case cases[] = {
        {"first voxel solid, second empty", centre_then_out, {{0, 319, 240, 1}}},
        {"both solid", at_origin(1, 20, 12), {{0, 319, 240, 5}}},
        {"first voxel empty", values(1), {}},
    };
    for (const auto& c : cases) {
        const walked w = walk(c.e);
        EXPECT_EQ(w.plots, c.expected) << c.what;
        EXPECT_EQ(w.slices, std::vector<int>{0}) << c.what;
    }
}

TEST(Traversal, ResolutionTwoPlotsOnlyBehindTheCentre) {
    const walked w = walk(values(2));
    EXPECT_EQ(w.plots, (std::vector<plot>{{1, 319, 241, 1}}));
    EXPECT_TRUE(w.complete);
}

TEST(Traversal, ResolutionThreeAllSolid) {
    const walked w = walk(at_origin(3, 5, 1));
    std::vector<plot> first_slice;
    for (const plot& p : w.plots)
        if (p.z == 0) first_slice.push_back(p);
    // The first run's three pixels are among the nine of the first slice.
    for (const plot p : {plot{0, 319, 240, 5}, plot{0, 318, 241, 6}, plot{0, 317, 241, 6}})
        EXPECT_NE(std::find(first_slice.begin(), first_slice.end(), p), first_slice.end()) << p;
    EXPECT_EQ(first_slice.size(), 9u);
    EXPECT_EQ(colour_counts(w.plots), (std::map<int, int>{{5, 9}, {6, 18}}));
}

TEST(Traversal, ResolutionFourOutskinOne) {
    struct four_case {
        std::int16_t inskin;
        std::map<int, int> colours;
    };
    const four_case cases[] = {
        {0, {{5, 16}, {8, 48}}},
        {-1, {{5, 16}, {8, 48}}},
        {1, {{5, 16}, {6, 48}}},
    };
    for (const auto& c : cases) {
        const walked w = walk(values(4, c.inskin, 1));
        EXPECT_EQ(colour_counts(w.plots), c.colours) << "inskin " << c.inskin;
    }
}

TEST(Traversal, NothingPlotted) {
    struct empty_case {
        const char* what;
        entries e;
        std::vector<int> slices;
    };
    const empty_case cases[] = {
        {"outskin above inskin", values(4, 20, 21), up_to(4)},
        {"outskin above inskin 1", at_origin(3, 1, 2), up_to(3)},
        {"negative resolution", values(-5), {}},
        {"most negative resolution", values(-32768, 1, 1), {}},
    };
    for (const auto& c : cases) {
        const walked w = walk(c.e);
        EXPECT_EQ(w.plots, std::vector<plot>{}) << c.what;
        EXPECT_EQ(w.slices, c.slices) << c.what;
        EXPECT_TRUE(w.complete) << c.what;
    }
}

// The voxel of slice z that projects to screen position (px, py).
std::pair<int, int> voxel_at(int px, int py, int z, origin o) {
    const int s = px - o.orgx;                // x + y
    const int h = 480 - py - z - o.orgy;      // (x - y) >> 1
    const int d = (2 * h - s) % 2 == 0 ? 2 * h : 2 * h + 1;  // x - y, of the parity of s
    return {(s + d) / 2, (s - d) / 2};
}

TEST(Traversal, ZeroStepAlongTheRunMakesRunsWholeOrEmpty) {
    entries e = values(6);
    e.fxecke = 0;  // ar = 0 throughout: some runs pass a = 0, b = 0
    e.orx = 0;
    const walked w = walk(e);
    std::map<std::pair<int, int>, std::vector<int>> runs;  // (z, y) -> colours along x
    for (const plot& p : w.plots) {
        const auto [x, y] = voxel_at(p.x, p.y, p.z, screen_origin(e.gr));
        ASSERT_GE(x, 0);
        ASSERT_LT(x, e.gr);
        runs[{p.z, y}].push_back(p.c);
    }
    ASSERT_FALSE(runs.empty());
    EXPECT_LT(runs.size(), 36u) << "some runs should be empty";
    for (const auto& [run, colours] : runs) {
        EXPECT_EQ(colours.size(), 6u) << "slice " << run.first << " row " << run.second;
        EXPECT_EQ(std::count(colours.begin(), colours.end(), 5), 1);
    }
}

// What the walk must plot, computed without the incremental sums: each coordinate as
// corner + index * step, and each colour from the table of the three solidities.
std::vector<plot> expected_plots(const entries& e) {
    const geometry g = std::get<geometry>(make_geometry(e));
    const origin o = screen_origin(g.gr);
    auto at = [](fix13 corner, int k, fix13 step) {
        return wrap(bits(corner) + static_cast<std::uint32_t>(k) * bits(step));
    };
    std::vector<plot> out;
    for (int z = 0; z < g.gr; ++z)
        for (int y = 0; y < g.gr; ++y) {
            std::vector<int> count, solid;
            for (int k = 0; k <= g.gr; ++k) {
                count.push_back(kernel(at(g.xecke, k, g.spaltex), at(g.yecke, y, g.spaltey),
                                       at(g.zecke, z, g.spaltez), g.wecke, e.inskin));
                solid.push_back(count.back() >= e.outskin);
            }
            for (int k = 1; k <= g.gr; ++k) {
                if (!solid[k - 1]) continue;
                const bool before = k >= 2 && solid[k - 2];
                const bool here = solid[k];
                int c = here ? 5 : 1;
                if (before) c = count[k - 1] == e.inskin ? (here ? 6 : 2) : (here ? 8 : 4);
                const int x = g.gr - k;
                const int half = (x - y) >= 0 ? (x - y) / 2 : -((y - x + 1) / 2);
                out.push_back({z, x + y + o.orgx, 480 - (half + z + o.orgy), c});
            }
        }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Traversal, MatchesTheDirectComputation) {
    entries turned = values(9, 30, 9);
    turned.fxecke = 1.2f;
    turned.fyecke = 0.3f;
    turned.fzecke = 0.9f;
    turned.fwecke = 0.2f;
    turned.fseite = 2.5f;
    turned.orx = -1;
    turned.ory = 2;
    turned.orz = -1;
    // ar starts just below 2^18 and wraps to the negative end after a few steps.
    entries wrapping = values(10, 3, 1);
    wrapping.fxecke = 262143;
    const entries cases[] = {values(12), values(13, 7, 5), turned, wrapping};
    for (const auto& e : cases) {
        const std::vector<plot> expected = expected_plots(e);
        ASSERT_FALSE(expected.empty()) << "gr " << e.gr;
        std::vector<plot> got = walk(e).plots;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "gr " << e.gr;
    }
}

TEST(Traversal, SliceCallback) {
    const walked all = walk(at_origin(3, 5, 1));
    EXPECT_EQ(all.slices, up_to(3));
    EXPECT_TRUE(all.complete);

    const walked stopped = walk(at_origin(3, 5, 1), 0);
    EXPECT_EQ(stopped.slices, std::vector<int>{0});
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.plots.size(), 9u);
    for (const plot& p : stopped.plots) EXPECT_EQ(p.z, 0) << p;
}

// From gr = 240 on, pixels fall off the screen; at 244 above and below it (left and right
// only from 321 on, too costly here: putpixel's own test covers those). Every voxel is
// solid with count 1 (= inskin), so the picture is known without the kernel.
TEST(Traversal, ClipsAtTheScreenEdges) {
    const std::int16_t gr = 244;
    const entries e = at_origin(gr, 1, 1);
    const geometry g = std::get<geometry>(make_geometry(e));
    const origin o = screen_origin(gr);
    auto s = opened();
    const auto before = std::make_unique<screen>(*s);
    ASSERT_TRUE(traverse(g, o, e.inskin, e.outskin, *s));

    auto expected = std::make_unique<screen>(*before);
    int above = 0, below = 0, beside = 0;
    for (int z = 0; z < gr; ++z)
        for (int y = 0; y < gr; ++y)
            for (int x = gr - 1; x >= 0; --x) {
                const int half = (x - y) >= 0 ? (x - y) / 2 : -((y - x + 1) / 2);
                const int px = x + y + o.orgx, py = 480 - (half + z + o.orgy);
                if (px < 0 || px >= screen_width) ++beside;
                if (py < 0 || py >= screen_height) {
                    ++(py < 0 ? above : below);
                    continue;
                }
                expected->pixels[py * screen_width + px] = x == gr - 1 ? 5 : 6;
            }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    ASSERT_EQ(beside, 0);
    EXPECT_TRUE(s->pixels == expected->pixels);
    EXPECT_TRUE(s->palette == before->palette);
    EXPECT_TRUE(s->colours == before->colours);
}

}  // namespace
}  // namespace fourd
