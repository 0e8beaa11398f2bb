// The portable shortest form: for n = 1, 2, ... digits, the value rounded to n digits
// (snprintf "%.*e", correctly rounded) and its neighbours one unit in the last digit
// away; the first that reads back to the value is the shortest, and of those the
// closest, as std::to_chars chooses (the neighbour matters only beside a power of two,
// where the interval that reads back is wider on one side). Reading back checks the
// pattern itself, then lets strtod or strtof round.
#include "core/view/real_chars.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace fourd {
namespace {

template <class T>
T read_back(const char* text) {
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// "d.ddde±x" of the digits m (n of them) and the decimal exponent of the first digit.
std::string scientific(std::uint64_t m, int n, int exp10) {
    std::string d = std::to_string(m);
    std::string s(1, d[0]);
    if (n > 1) s += '.' + d.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    return s + e;
}

// A whole number beyond its shortest digits is written exactly (the same length, and
// closer to the value than trailing zeros, which is what to_chars chooses).
std::string fixed(std::uint64_t m, int n, int exp10, double v) {
    const std::string d = std::to_string(m);
    if (exp10 < 0) return "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + d;
    if (exp10 >= n - 1) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    return d.substr(0, static_cast<std::size_t>(exp10 + 1)) + '.' +
           d.substr(static_cast<std::size_t>(exp10 + 1));
}

template <class T>
std::to_chars_result put(char* first, char* last, const std::string& s) {
    if (static_cast<std::size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, s.data(), s.size());
    return {first + s.size(), std::errc()};
}

template <class T>
std::to_chars_result shortest(char* first, char* last, T value) {
    std::string s = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return put<T>(first, last, s + "nan");
    if (std::isinf(value)) return put<T>(first, last, s + "inf");
    if (value == 0) return put<T>(first, last, s + "0");
    const double v = std::fabs(static_cast<double>(value));
    constexpr int most = std::numeric_limits<T>::max_digits10;
    for (int n = 1; n <= most; ++n) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", n - 1, v);
        // buf: d[.ddd]e±xx
        std::uint64_t m = 0;
        const char* p = buf;
        for (; *p != 'e'; ++p)
            if (*p != '.') m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        int exp10 = std::atoi(p + 1);
        std::uint64_t ten_n = 1;
        for (int i = 0; i < n; ++i) ten_n *= 10;
        const auto reads_back = [&](std::uint64_t c, int e) {
            char t[64];
            std::snprintf(t, sizeof t, "%llue%d", static_cast<unsigned long long>(c), e - (n - 1));
            return read_back<T>(t) == static_cast<T>(v);
        };
        std::uint64_t found = 0;
        if (reads_back(m, exp10)) {
            found = m;
        } else if (m + 1 < ten_n && reads_back(m + 1, exp10)) {
            found = m + 1;
        } else if (m - 1 >= ten_n / 10 && reads_back(m - 1, exp10)) {
            found = m - 1;
        }
        if (found == 0) continue;
        // Trailing zeros are no digits of the shortest form.
        int digits = n;
        while (digits > 1 && found % 10 == 0) {
            found /= 10;
            --digits;
        }
        const std::string sci = scientific(found, digits, exp10);
        const std::string fix = fixed(found, digits, exp10, v);
        return put<T>(first, last, s + (sci.size() < fix.size() ? sci : fix));
    }
    return {last, std::errc::value_too_large};  // not reached: max_digits10 always reads back
}

bool digit(char c) { return c >= '0' && c <= '9'; }

bool starts(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    const T sign = negative ? T(-1) : T(1);  // with copysign: a NaN keeps the sign too
    if (starts(p, last, "inf")) {
        p += starts(p, last, "infinity") ? 8 : 3;
        value = std::copysign(std::numeric_limits<T>::infinity(), sign);
        return {p, std::errc()};
    }
    if (starts(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (digit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z'))) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        value = std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
        return {p, std::errc()};
    }
    const char* digits = p;
    bool any = false, nonzero = false;
    for (; p != last && digit(*p); ++p) any = true, nonzero |= *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && digit(*p); ++p) any = true, nonzero |= *p != '0';
    }
    if (!any) return {first, std::errc::invalid_argument};
    if (p != last && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && digit(*q)) {
            while (q != last && digit(*q)) ++q;
            p = q;
        }
    }
    // A long exponent is still read right by strtod; its text needs a terminator.
    std::string text(negative ? 1 : 0, '-');
    text.append(digits, p);
    const T v = read_back<T>(text.c_str());
    if (std::isinf(v) || (v == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc()};
}

}  // namespace

namespace portable {
std::to_chars_result to_chars(char* first, char* last, float value) { return shortest(first, last, value); }
std::to_chars_result to_chars(char* first, char* last, double value) { return shortest(first, last, value); }
std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return parse(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return parse(first, last, value);
}
}  // namespace portable

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
namespace chosen = std;
#else
namespace chosen = portable;
#endif

std::to_chars_result real_to_chars(char* first, char* last, float value) {
    return chosen::to_chars(first, last, value);
}
std::to_chars_result real_to_chars(char* first, char* last, double value) {
    return chosen::to_chars(first, last, value);
}
std::from_chars_result real_from_chars(const char* first, const char* last, float& value) {
    return chosen::from_chars(first, last, value);
}
std::from_chars_result real_from_chars(const char* first, const char* last, double& value) {
    return chosen::from_chars(first, last, value);
}

}  // namespace fourd
