#include "core/numbers/fix13.hpp"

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

// The operations at run time, on values worked out by hand (32-bit two's complement,
// 13 fraction bits): a table per operation, each case with why it is what it is.
constexpr fix13 lowest = std::numeric_limits<fix13>::min(), highest = std::numeric_limits<fix13>::max();

struct unary_case {
    fix13 in, out;
    const char* why;
};
struct binary_case {
    fix13 a, b, out;
    const char* why;
};

TEST(Fix13, RescaleRoundsTowardMinusInfinity) {
    const unary_case cases[] = {
        {-1, -1, "-1/8192 rounds down to -1"},
        {-8192, -1, "exactly -1"},
        {-8193, -2, "just below -1"},
        {8191, 0, "just below 1 rounds down to 0"},
        {8192, 1, "exactly 1"},
        {24576, 3, "3"},
        {lowest, -262144, "-2^31 / 2^13 = -2^18"},
        {highest, 262143, "(2^31 - 1) / 2^13, rounded down"},
    };
    for (const auto& c : cases) EXPECT_EQ(rescale(c.in), c.out) << c.why;
}

TEST(Fix13, ProductsAreCutTo32BitsBeforeTheShift) {
    const binary_case cases[] = {
        {3 * scale, 3 * scale, 9 * scale, "3 x 3"},
        {8 * scale, 8 * scale, 0, "2^16 x 2^16 = 2^32, cut to 0"},
        {-scale / 2, scale / 2, -scale / 4, "-0.5 x 0.5"},
        {-1, 1, -1, "-1/2^26 rounds down to -1/2^13"},
        {12288, 12288, 18432, "1.5 x 1.5 = 2.25"},
        {-12288, 12288, -18432, "-1.5 x 1.5"},
        {0x10000, 0x10000, 0, "2^16 x 2^16 cut to 0, also with the shift"},
        {0x8000, 0x10000, -262144, "2^31 wraps to -2^31, shifted: -2^18"},
    };
    for (const auto& c : cases) EXPECT_EQ(prod(c.a, c.b), c.out) << c.why;
    // The product alone, before the shift.
    const binary_case products[] = {
        {0x10000, 0x10001, 0x10000, "2^32 + 2^16 cut to 2^16"},
        {lowest, -1, lowest, "-(-2^31) wraps to -2^31"},
        {46341, 46341, -2147479015, "46341^2 = 2147488281 wraps"},
    };
    for (const auto& c : products) EXPECT_EQ(mul(c.a, c.b), c.out) << c.why;
}

TEST(Fix13, SumsWrap) {
    const binary_case sums[] = {
        {highest, 1, lowest, "2^31 - 1 + 1"},
        {lowest, lowest, 0, "-2^31 - 2^31 = -2^32"},
        {-12288, 8192, -4096, "-1.5 + 1"},
    };
    for (const auto& c : sums) EXPECT_EQ(add(c.a, c.b), c.out) << c.why;
    const binary_case differences[] = {
        {lowest, 1, highest, "-2^31 - 1"},
        {0, lowest, lowest, "0 - (-2^31)"},
        {8192, 12288, -4096, "1 - 1.5"},
    };
    for (const auto& c : differences) EXPECT_EQ(sub(c.a, c.b), c.out) << c.why;
    const unary_case negations[] = {
        {lowest, lowest, "-(-2^31) wraps"},
        {highest, lowest + 1, "-(2^31 - 1)"},
        {-12288, 12288, "-(-1.5)"},
    };
    for (const auto& c : negations) EXPECT_EQ(neg(c.in), c.out) << c.why;
}

TEST(Fix13, DivTruncatesTowardZero) {
    const struct {
        fix13 a;
        std::int16_t n;
        fix13 out;
        const char* why;
    } cases[] = {
        {3 * scale, 100, 245, "24576 / 100 = 245.76"},
        {-3 * scale, 100, -245, "toward zero, not down"},
        {3 * scale, 50, 491, "491.52"},
        {3 * scale, -7, -3510, "-3510.86"},
        {lowest, -1, lowest, "-(-2^31) wraps"},
        {3 * scale, 350, 70, "the step of side 3 at resolution 350: 70.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(div(c.a, c.n), c.out) << c.why;
}

}  // namespace
}  // namespace fourd
