#include "core/entry/reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/entry/dialog.hpp"

namespace fourd {
namespace {

// Reads input with the conversions named in `convs` ('f', 'l', 'd'), one after the other,
// and describes each result: the value, "no" for a failed read, "eof" at the end.
std::vector<std::string> read_all(const std::string& input, const std::string& convs,
                                  std::string* rest = nullptr) {
    std::istringstream in(input);
    reader r(*in.rdbuf());
    std::vector<std::string> got;
    for (char c : convs) {
        read_status s;
        char buf[64];
        if (c == 'f') {
            float v = 0;
            s = r.read_float(v);
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        } else if (c == 'l') {
            std::int32_t v = 0;
            s = r.read_long(v);
            std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v));
        } else {
            std::int16_t v = 0;
            s = r.read_int(v);
            std::snprintf(buf, sizeof buf, "%d", v);
        }
        got.push_back(s == read_status::ok ? buf : s == read_status::no_number ? "no" : "eof");
    }
    if (rest) {
        *rest = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return got;
}

struct read_case {
    std::string input;
    const char* convs;
    std::vector<std::string> expected;
};

TEST(Reader, Conversions) {
    const read_case cases[] = {
        // "%f": sign, digits, one point, exponent; nearest single.
        {"-1.5", "f", {"-1.5"}},
        {"-15e-1 .5 +0 5. -0", "fffff", {"-1.5", "0.5", "0", "5", "-0"}},
        {"1E2 1e+2 2.5e-1", "fff", {"100", "100", "0.25"}},
        {"0.1", "f", {"0.100000001"}},
        {"16777217", "f", {"16777216"}},  // ties to even
        {"1e39 -1e39 3.4028236e38", "fff", {"inf", "-inf", "inf"}},
        {"1e-50 -1e-50 1e-46", "fff", {"0", "-0", "0"}},
        {"1.5e-45 1.4e-45", "ff", {"1.40129846e-45", "0"}},  // below 2^-149: zero
        {"000000000000000000000000001.5", "f", {"1.5"}},
        {"1e999999999999999999999 1e-999999999999999999", "ff", {"inf", "0"}},
        // No "inf", "nan" or hexadecimal forms; "0x10" is 0 followed by x.
        {"inf", "ff", {"no", "no"}},
        {"nan", "f", {"no"}},
        {"0x10", "ff", {"0", "no"}},
        // A number followed by other characters is taken; the rest waits.
        {"1.5abc", "ff", {"1.5", "no"}},
        {"1.2.3", "ff", {"1.20000005", "0.300000012"}},
        {"1,5", "ff", {"1", "no"}},
        {"2e", "ff", {"2", "no"}},
        {"2e+x", "ff", {"2", "no"}},
        {"-", "f", {"no"}},
        {".", "f", {"no"}},
        {"+", "f", {"no"}},
        // White space of every kind is skipped.
        {" \t\r\n\v\f 7", "f", {"7"}},
        {"", "f", {"eof"}},
        {"  \n ", "d", {"eof"}},
        {std::string("\0" "1", 2), "f", {"no"}},
        // "%ld": 32-bit wrap, then saturation with the rest left unread.
        {"1 -1 0 +5", "llll", {"1", "-1", "0", "5"}},
        {"2147483647 2147483648 4294967295 -4294967295", "llll",
         {"2147483647", "-2147483648", "-1", "1"}},
        {"99999999999", "ll", {"2147483647", "99"}},
        {"-99999999999", "ll", {"-2147483648", "99"}},
        {"4294967296", "ll", {"2147483647", "6"}},
        {"12abc", "ll", {"12", "no"}},
        {"1.5", "ll", {"1", "no"}},
        // "%d": the low 16 bits of the same reading.
        {"65556 65536 -32768 32767 32768 65535", "dddddd",
         {"20", "0", "-32768", "32767", "-32768", "-1"}},
        {"4294967295 99999999999", "ddd", {"-1", "-1", "99"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.input, c.convs), c.expected) << "input: " << c.input;
    }
}

TEST(Reader, LeavesWhatItCannotUseUnread) {
    std::string rest;
    read_all("12x", "ll", &rest);
    EXPECT_EQ(rest, "x");
    read_all("  5\n6", "d", &rest);
    EXPECT_EQ(rest, "\n6");  // nothing after the number is taken
}

TEST(Reader, BoundedOnVeryLongNumbers) {
    const std::string digits(5'000'000, '9');
    EXPECT_EQ(read_all(digits, "f"), std::vector<std::string>{"inf"});
    EXPECT_EQ(read_all("0." + digits, "f"), std::vector<std::string>{"1"});
    EXPECT_EQ(read_all("0." + std::string(5'000'000, '0') + "1", "f"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(read_all(digits, "ll"), (std::vector<std::string>{"2147483647", "2147483647"}));
}

}  // namespace
}  // namespace fourd
