#include "set/fix13.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace fourd {
namespace {

struct float_case {
    float in;
    std::optional<fix13> out;
};

TEST(Fix13, FromFloatTruncatesTowardZeroAndWraps) {
    const float_case cases[] = {
        {-1.5f, -12288},
        {2.5f, 20480},
        {3.0f, 24576},
        {0.1f, 819},
        {-0.1f, -819},
        {0.0001f, 0},
        {-0.0001f, 0},
        {262144.0f, std::numeric_limits<fix13>::min()},  // 2^18 * 8192 = 2^31 wraps
        {524288.0f, 0},                                   // 2^32 wraps to 0
        {-262144.0f, std::numeric_limits<fix13>::min()},
        {1.0e15f, 0},             // 999999986991104 * 8192 is a multiple of 2^32
        {0.75f + 0x1p18f, -2147477504},
        {0x1p50f, std::nullopt},  // 2^50 * 2^13 = 2^63
        {-0x1p50f, std::nullopt},
        {std::numeric_limits<float>::infinity(), std::nullopt},
        {-std::numeric_limits<float>::infinity(), std::nullopt},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(from_float(c.in), c.out) << c.in;
}

TEST(Fix13, RescaleRoundsTowardMinusInfinity) {
    static_assert(rescale(-1) == -1);
    static_assert(rescale(-8192) == -1);
    static_assert(rescale(-8193) == -2);
    static_assert(rescale(8191) == 0);
    static_assert(rescale(8192) == 1);
    static_assert(rescale(std::numeric_limits<fix13>::min()) == -262144);
    static_assert(rescale(std::numeric_limits<fix13>::max()) == 262143);
}

TEST(Fix13, ProductsAreCutBeforeTheShift) {
    static_assert(prod(3 * scale, 3 * scale) == 9 * scale);
    static_assert(prod(8 * scale, 8 * scale) == 0);  // 2^32 cut to 0
    static_assert(prod(-scale / 2, scale / 2) == -scale / 4);
    static_assert(mul(0x10000, 0x10001) == 0x10000);
    static_assert(mul(std::numeric_limits<fix13>::min(), -1) == std::numeric_limits<fix13>::min());
}

TEST(Fix13, SumsWrap) {
    static_assert(add(std::numeric_limits<fix13>::max(), 1) == std::numeric_limits<fix13>::min());
    static_assert(sub(std::numeric_limits<fix13>::min(), 1) == std::numeric_limits<fix13>::max());
    static_assert(neg(std::numeric_limits<fix13>::min()) == std::numeric_limits<fix13>::min());
}

TEST(Fix13, DivTruncatesTowardZero) {
    static_assert(div(3 * scale, 100) == 245);
    static_assert(div(-3 * scale, 100) == -245);
    static_assert(div(3 * scale, 50) == 491);
    static_assert(div(3 * scale, -7) == -3510);
    static_assert(div(std::numeric_limits<fix13>::min(), -1) == std::numeric_limits<fix13>::min());
}

}  // namespace
}  // namespace fourd
