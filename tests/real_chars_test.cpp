// The portable reals to text and back (core/view/real_chars.hpp), which the web page's views
// use, against the standard library's to_chars and from_chars: the same characters and the
// same values, over a table of edges (powers of two, where the interval that reads back is
// wider on one side; the switch between decimal and scientific forms; the ranges' ends,
// subnormals) and many seeded random values of both precisions.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/view/real_chars.hpp"

namespace fourd {
namespace {

template <class T>
std::string standard(T v) {
    char buf[64];
    return {buf, std::to_chars(buf, buf + sizeof buf, v).ptr};
}
template <class T>
std::string portable(T v) {
    char buf[64];
    return {buf, portable::to_chars(buf, buf + sizeof buf, v).ptr};
}

template <class T>
std::vector<T> edges() {
    using L = std::numeric_limits<T>;
    std::vector<T> v = {0, -T(0), 1, -1, T(0.1), T(1.5), T(-1.5), T(3), T(0.046875),
                        T(1e-5), T(1e-4), T(1e-3), T(123456), T(1e5), T(1e6), T(1e7),
                        T(1e15), T(1e16), T(1e17), T(1e21), T(1e22), T(1e23),
                        T(0.000244140625), T(1) / 3, T(2) / 3, T(9.999999e-5),
                        L::max(), L::lowest(), L::min(), L::denorm_min(), L::epsilon()};
    for (int e = L::min_exponent - L::digits; e < L::max_exponent; e += 1) v.push_back(std::ldexp(T(1), e));
    return v;
}

template <class T>
void expect_as_standard(const char* what) {
    for (T v : edges<T>()) EXPECT_EQ(portable(v), standard(v)) << what << " " << standard(v);
    std::mt19937_64 random(20261224);
    for (int i = 0; i < 100000; ++i) {
        T v;
        if constexpr (sizeof(T) == 4) {
            const auto bits = static_cast<std::uint32_t>(random());
            std::memcpy(&v, &bits, sizeof v);
        } else {
            const auto bits = static_cast<std::uint64_t>(random());
            std::memcpy(&v, &bits, sizeof v);
        }
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(portable(v), standard(v)) << what << " bits of draw " << i;
    }
    // Short decimals as people type them.
    std::uniform_int_distribution<int> digits(-99999, 99999), shift(-12, 12);
    for (int i = 0; i < 50000; ++i) {
        const T v = static_cast<T>(digits(random) * std::pow(10.0, shift(random)));
        ASSERT_EQ(portable(v), standard(v)) << what;
    }
}

TEST(RealChars, WritesAsToCharsInSingleAndDoublePrecision) {
    expect_as_standard<float>("float");
    expect_as_standard<double>("double");
}

// What a reader makes of a text: the error, how much it read, and the value (42 when it
// was left as it was).
template <class T, class Read>
std::string read_with(const std::string& s, Read read) {
    T v = T(42);
    const std::from_chars_result r = read(s.data(), s.data() + s.size(), v);
    return std::to_string(static_cast<int>(r.ec)) + " " + std::to_string(r.ptr - s.data()) + " " +
           (std::isnan(v) ? std::string(std::signbit(v) ? "-nan" : "nan") : standard(v));
}
template <class T>
std::string read_standard(const std::string& s) {
    return read_with<T>(s, [](const char* f, const char* l, T& v) { return std::from_chars(f, l, v); });
}
template <class T>
std::string read_portable(const std::string& s) {
    return read_with<T>(s, [](const char* f, const char* l, T& v) { return portable::from_chars(f, l, v); });
}

TEST(RealChars, ReadsAsFromChars) {
    const std::string texts[] = {
        "0", "-0", "1.5", "-1.5", ".5", "5.", ".", "-", "+1", " 1", "1e", "1e+", "1e-2", "1E5",
        "1e5x", "0x1p3", "inf", "-inf", "infinity", "Infinity", "infx", "nan", "-nan", "nan(12)",
        "nan(", "1e39", "-1e39", "1e-39", "1e-46", "1e-50", "1e309", "1e-320", "1e-400",
        "0.0000000000000000000000000000000000000000000001", "3.4028235e38", "3.4028236e38",
        "00012", "1..2", "1.2.3", "e5", "-.5e-3", "123456789012345678901234567890", "",
        "0.000244140625", "1e-5", "0e999999",
    };
    for (const std::string& s : texts) {
        EXPECT_EQ(read_portable<float>(s), read_standard<float>(s)) << "float \"" << s << "\"";
        EXPECT_EQ(read_portable<double>(s), read_standard<double>(s)) << "double \"" << s << "\"";
    }
    // Every shortest form reads back to its value.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 150);
        const std::string s = standard(v);
        EXPECT_EQ(read_portable<double>(s), read_standard<double>(s)) << s;
    }
}

}  // namespace
}  // namespace fourd
