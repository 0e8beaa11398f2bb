// The kernel for many parameter points at once, on the widest vectors the processor
// offers (chosen at run time). Its counts are exactly those of the reference `kernel`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "set/fix13.hpp"

namespace fourd {

// A block of parameter points sharing br and bi: every ar of a run against every ai
// of some rows, as the walk meets them in one slice.
struct kernel_grid {
    std::span<const fix13> ar;  // along a run
    std::span<const fix13> ai;  // one per row
    fix13 br = 0, bi = 0;
    std::int16_t inskin = 0;
};

// Working memory of the vector kernel, kept between calls so that a walk allocates
// only once per thread.
struct kernel_scratch {
    std::vector<fix13> ar, ar2;                // the run, padded to whole vectors
    std::vector<fix13> zr, zi, help, ahelp3;  // the orbits still running
    std::vector<std::int32_t> id;              // where each of them goes in the counts
    std::vector<std::int32_t> escaped;         // the ones that left
    std::vector<std::int32_t> escaped_pass;    // and the pass that found each outside
};

// counts[r * ar.size() + j] = kernel(ar[j], ai[r], br, bi, inskin) for every r and j;
// counts must hold ar.size() * ai.size() values.
void kernel_counts(const kernel_grid& g, kernel_scratch& s, std::span<std::int16_t> counts);

// The instruction sets the vector kernel is built for and this processor supports,
// best first, and the name of one of them.
std::vector<std::int64_t> kernel_targets();
std::string kernel_target_name(std::int64_t target);
// Restricts the kernel to one of kernel_targets(); 0 lifts the restriction.
void use_kernel_target(std::int64_t target);

}  // namespace fourd
