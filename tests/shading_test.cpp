#include "classic/shading.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fourd {
namespace {

using counts = std::vector<std::int16_t>;
using colours = std::vector<int>;  // per voxel: the colour plotted there, 0 for none

// Runs the counts through one shading, run after run; returns what each voxel plotted.
std::vector<colours> shade_runs(shading& sh, const std::vector<counts>& runs) {
    std::vector<colours> got;
    for (const counts& run : runs) {
        sh.start_run();
        colours& c = got.emplace_back();
        for (const std::int16_t n : run) c.push_back(sh.step(n));
    }
    return got;
}

colours shade_run(std::int16_t inskin, std::int16_t outskin, const counts& run) {
    shading sh{inskin, outskin};
    return shade_runs(sh, {run}).front();
}

struct run_case {
    const char* what;
    std::int16_t inskin, outskin;
    counts run;
    colours expected;
};

// With inskin 20 and outskin 12: 1 is empty, 12 and 15 solid, 20 solid and "did not escape".
TEST(Shading, SixColours) {
    const run_case cases[] = {
        {"empty, solid, empty", 20, 12, {1, 12, 1}, {0, 0, 1}},
        {"empty, solid, solid", 20, 12, {1, 12, 12}, {0, 0, 5}},
        {"solid, solid at inskin, empty", 20, 12, {12, 20, 1}, {0, 5, 2}},
        {"solid, solid at inskin, solid", 20, 12, {12, 20, 12}, {0, 5, 6}},
        {"solid, solid below inskin, empty", 20, 12, {12, 15, 1}, {0, 5, 4}},
        {"solid, solid below inskin, solid", 20, 12, {12, 15, 12}, {0, 5, 8}},
        // The previous voxel's own count decides, not the current one's.
        {"tint follows the voxel before", 20, 12, {20, 20, 15, 20, 1}, {0, 5, 6, 8, 2}},
        {"a voxel without pixel resets the tint", 20, 12, {20, 20, 1, 20, 20}, {0, 5, 2, 0, 5}},
        {"count above outskin but not inskin", 20, 12, {19, 19, 19, 0}, {0, 5, 8, 4}},
        {"empty run", 20, 12, {1, 2, 11, 3, 11}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shade_run(c.inskin, c.outskin, c.run), c.expected) << c.what;
}

TEST(Shading, IsolatedAndTrailingSolidVoxels) {
    const run_case cases[] = {
        {"isolated solid voxel: one pixel of colour 1 after it", 20, 12, {1, 1, 12, 1, 1},
         {0, 0, 0, 1, 0}},
        {"isolated solid first voxel", 20, 12, {12, 1, 1}, {0, 1, 0}},
        {"solid voxel ending the run: no pixel", 20, 12, {1, 1, 12}, {0, 0, 0}},
        {"solid run of one voxel", 20, 12, {20}, {0}},
        {"two solid voxels ending the run", 20, 12, {1, 12, 12}, {0, 0, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shade_run(c.inskin, c.outskin, c.run), c.expected) << c.what;
}

// Where outskin <= 1 every voxel is solid, and with inskin <= 1 every count is 1.
TEST(Shading, EverythingSolid) {
    const run_case cases[] = {
        {"inskin 1: every count equals inskin", 1, 1, {1, 1, 1, 1, 1}, {0, 5, 6, 6, 6}},
        {"inskin 0: no count equals inskin", 0, 1, {1, 1, 1, 1, 1}, {0, 5, 8, 8, 8}},
        {"inskin -3", -3, 1, {1, 1, 1, 1}, {0, 5, 8, 8}},
        {"outskin 0", 1, 0, {1, 1, 1}, {0, 5, 6}},
        {"outskin negative", 0, -7, {1, 1, 1}, {0, 5, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shade_run(c.inskin, c.outskin, c.run), c.expected) << c.what;
}

TEST(Shading, RunsDoNotShareState) {
    // A run that ends on two solid voxels leaves the shift register set: the next run
    // must still not plot its first voxel.
    shading sh{20, 12};
    EXPECT_EQ(shade_runs(sh, {{12, 12, 12}, {1, 1}, {12, 12}, {12, 1}}),
              (std::vector<colours>{{0, 5, 8}, {0, 0}, {0, 5}, {0, 1}}));

    // The tint left by the last run (+1 after a count below inskin, -1 after one at it)
    // is never used: the second voxel of the next run gets 5 either way.
    for (const std::int16_t last : {15, 20}) {
        shading t{20, 12};
        const auto got = shade_runs(t, {{12, 12, last}, {12, 20, 1}});
        EXPECT_EQ(got[0], (colours{0, 5, 8})) << "last count " << last;
        EXPECT_EQ(got[1], (colours{0, 5, 2})) << "last count " << last;
    }
}

}  // namespace
}  // namespace fourd
