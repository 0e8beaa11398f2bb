// Escape-time count of one parameter point of the cubic map z -> z^3 - 3a^2 z + b, started
// at a critical point, z0 = -a or z0 = +a: the reference kernels, plain and in the order of
// their definition, in fixed point and in double precision.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/numbers/fix13.hpp"

namespace fourd {

// The critical point an orbit starts at.
enum class start_point { minus, plus };

// Whose orbits must stay bounded: that of the critical point -a, of +a, or both (the
// connectedness locus): then a voxel's count is the smaller of the two.
enum class critical_set { minus, plus, both };

// The number of passes made, 1 ... inskin (1 when inskin <= 0).
std::int16_t kernel(fix13 ar, fix13 ai, fix13 br, fix13 bi, std::int16_t inskin,
                    start_point start = start_point::minus);
// The same in IEEE double precision, every operation rounded on its own, in the same
// order; an orbit that becomes infinite or not a number has left.
std::int16_t kernel(double ar, double ai, double br, double bi, std::int16_t inskin,
                    start_point start = start_point::minus);

// The count of a point for a set.
template <class T>
std::int16_t count_of(critical_set set, T ar, T ai, T br, T bi, std::int16_t inskin) {
    switch (set) {
        case critical_set::minus: return kernel(ar, ai, br, bi, inskin, start_point::minus);
        case critical_set::plus: return kernel(ar, ai, br, bi, inskin, start_point::plus);
        case critical_set::both: break;
    }
    return std::min(kernel(ar, ai, br, bi, inskin, start_point::minus),
                    kernel(ar, ai, br, bi, inskin, start_point::plus));
}

}  // namespace fourd
