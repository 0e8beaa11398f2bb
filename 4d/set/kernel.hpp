// Escape-time count of one parameter point of the cubic map z -> z^3 - 3a^2 z + b,
// started at the critical point z0 = -a.
#pragma once

#include <cstdint>

#include "set/fix13.hpp"

namespace fourd {

// The reference kernel: plain and in the order of its definition.
// Returns the number of passes made, 1 ... inskin (1 when inskin <= 0).
std::int16_t kernel(fix13 ar, fix13 ai, fix13 br, fix13 bi, std::int16_t inskin);

}  // namespace fourd
