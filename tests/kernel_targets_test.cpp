// The instruction sets the vector kernel may run on (core/kernel/kernel_simd.cpp chooses them from
// its own copy of Highway's feature lists, so that the program needs only Highway's
// headers) are exactly the ones Highway itself finds this processor runs, among those the
// kernel is built for. A Highway whose lists differ fails here rather than select code the
// processor lacks.
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/kernel/kernel_simd.hpp"

namespace fourd {
namespace {

bool listed(const std::vector<std::int64_t>& targets, std::int64_t t) {
    for (const std::int64_t k : targets)
        if (k == t) return true;
    return false;
}

TEST(KernelTargets, AreTheOnesHighwayFindsOnThisProcessor) {
    const std::int64_t supported = hwy::SupportedTargets();
    const std::vector<std::int64_t> ours = kernel_targets();
    ASSERT_FALSE(ours.empty());
    for (const std::int64_t t : ours)
        EXPECT_TRUE((supported & t) != 0) << kernel_target_name(t) << " is chosen, but Highway says "
                                          << "this processor cannot run it";
    // Every one of the kernel's instruction sets that the processor runs is offered.
    std::vector<std::int64_t> built;
#if HWY_ARCH_X86
    for (const std::int64_t t : {std::int64_t{HWY_AVX3}, std::int64_t{HWY_AVX2}, std::int64_t{HWY_SSE4},
                                 std::int64_t{HWY_SSSE3}})
        if (HWY_TARGETS & t) built.push_back(t);
#endif
    for (const std::int64_t t : built)
        EXPECT_EQ(listed(ours, t), (supported & t) != 0) << kernel_target_name(t);
    // The best first: the one the kernel uses unless told otherwise.
    for (std::size_t i = 1; i < ours.size(); ++i) EXPECT_LT(ours[i - 1], ours[i]) << "order";
}

// The copy was taken from Highway 1.0.3's hwy/targets.cc; another version's lists may
// differ on processors this machine is not.
TEST(KernelTargets, TheFeatureListsAreThoseOfThisHighway) {
    EXPECT_EQ(HWY_MAJOR * 100 + HWY_MINOR, 100)
        << "compare the feature lists in core/kernel/kernel_simd.cpp with hwy/targets.cc of Highway "
        << HWY_MAJOR << "." << HWY_MINOR << ", then change the version here";
}

}  // namespace
}  // namespace fourd
