// The program's number type: 32-bit two's-complement values standing for n / 8192.
// Every sum and product wraps at 32 bits; the picture depends on those exact bit patterns,
// so the arithmetic is done on unsigned values and shifts fill the sign by hand.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace fourd {

using fix13 = std::int32_t;

inline constexpr fix13 scale = 8192;        // 1.0
inline constexpr int rescale_shift = 13;    // bits dropped after a product
inline constexpr fix13 escape_bound = 32768;  // 4.0, the squared escape radius

constexpr std::uint32_t bits(fix13 a) { return static_cast<std::uint32_t>(a); }
// Conversion of an unsigned value to a signed one is modulo 2^32 since C++20.
constexpr fix13 wrap(std::uint32_t u) { return static_cast<fix13>(u); }

constexpr fix13 add(fix13 a, fix13 b) { return wrap(bits(a) + bits(b)); }
constexpr fix13 sub(fix13 a, fix13 b) { return wrap(bits(a) - bits(b)); }
constexpr fix13 neg(fix13 a) { return wrap(0u - bits(a)); }
constexpr fix13 mul(fix13 a, fix13 b) { return wrap(bits(a) * bits(b)); }

// Arithmetic shift right by 13: floor(p / 8192).
constexpr fix13 rescale(fix13 p) {
    std::uint32_t u = bits(p) >> rescale_shift;
    if (p < 0) u |= ~(~0u >> rescale_shift);
    return wrap(u);
}

// The product of two numbers: cut to 32 bits first, shifted afterwards.
constexpr fix13 prod(fix13 a, fix13 b) { return rescale(mul(a, b)); }

// Signed division by a 16-bit count, truncating toward zero. n must not be 0.
// The one quotient that does not fit (-2^31 / -1) wraps like every other result.
constexpr fix13 div(fix13 a, std::int16_t n) {
    if (n == -1) return neg(a);
    return a / static_cast<std::int32_t>(n);
}

// Scales an entered value by 8192, truncates toward zero and cuts it to 32 bits.
// Infinities, NaNs and products of 2^63 or more in magnitude have no such form.
inline std::optional<fix13> from_float(float f) {
    if (!std::isfinite(f)) return std::nullopt;
    const double d = static_cast<double>(f) * 8192.0;  // exact: 8192 is a power of two
    if (std::fabs(d) >= 0x1p63) return std::nullopt;
    const auto t = static_cast<std::int64_t>(d);
    return wrap(static_cast<std::uint32_t>(static_cast<std::uint64_t>(t)));
}

}  // namespace fourd
