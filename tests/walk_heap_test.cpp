// What a walk frees stays in the process for the next walk: a block of a few megabytes
// comes from the heap, not from the system, and the heap keeps it once it is freed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/team/walk_heap.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED_HEAP 1
#endif
#endif

namespace fourd {
namespace {

TEST(WalkHeap, WhatAWalkFreesStaysForTheNext) {
#if defined(SANITIZED_HEAP)
    GTEST_SKIP() << "the sanitizers bring a heap of their own";
#elif !defined(__GLIBC__)
    GTEST_SKIP() << "only glibc's heap is set";
#else
    heap_for_walks();
    const std::size_t bytes = std::size_t{8} << 20;
    const struct mallinfo2 before = mallinfo2();
    auto* p = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, bytes);
    const struct mallinfo2 during = mallinfo2();
    std::free(p);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(during.hblks, before.hblks);         // not a mapping of its own
    EXPECT_GE(after.arena, before.arena + bytes);  // and not given back
#endif
}

}  // namespace
}  // namespace fourd
