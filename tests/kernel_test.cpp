#include "core/kernel/kernel.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fourd {
namespace {

constexpr fix13 one = scale;

struct kernel_case {
    const char* what;
    fix13 ar, ai, br, bi;
    std::int16_t inskin;
    std::int16_t count;
};

TEST(Kernel, Counts) {
    const kernel_case cases[] = {
        {"a = 0, b = 0 stays at 0", 0, 0, 0, 0, 20, 20},
        {"a = 0, b = 0 with limit 1", 0, 0, 0, 0, 1, 1},
        {"a = 0, b = 0 with the largest limit", 0, 0, 0, 0, 32767, 32767},
        {"b = 3 escapes on the second pass", 0, 0, 3 * one, 0, 20, 2},
        {"b = 3 with limit 2", 0, 0, 3 * one, 0, 2, 2},
        {"b = 1 escapes on the third pass", 0, 0, one, 0, 20, 3},
        {"a = 1: |z|^2 exactly 4 is outside", one, 0, 0, 0, 20, 2},
        {"z0 already outside", -12288, -12288, -12288, 0, 20, 1},
        {"a = 0.5 stays bounded", one / 2, 0, 0, 0, 20, 20},
        {"limit 0 makes one pass", 0, 0, 0, 0, 0, 1},
        {"negative limit makes one pass", 5 * one, 7 * one, 0, 0, -3, 1},
        {"b = 8: the square wraps to 0", 0, 0, 8 * one, 0, 20, 20},
        {"b = 6: wrapped squares count one pass more", 0, 0, 6 * one, 0, 20, 3},
        {"b = 6i: the same on the imaginary axis", 0, 0, 0, 6 * one, 20, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kernel(c.ar, c.ai, c.br, c.bi, c.inskin), c.count) << c.what;
}

// The twelve voxels of the resolution-2 cube from corner -1.5 with side 3, in walk order.
TEST(Kernel, ResolutionTwoCubeInWalkOrder) {
    const fix13 start = -12288, step = 12288;
    std::vector<int> counts;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 2; x >= 0; --x)
                counts.push_back(kernel(start + (2 - x) * step, start + y * step,
                                        start + z * step, 0, 20));
    EXPECT_EQ(counts, (std::vector<int>{1, 5, 1, 2, 3, 2, 1, 6, 1, 7, 20, 6}));
}

}  // namespace
}  // namespace fourd
