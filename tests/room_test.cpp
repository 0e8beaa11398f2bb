// A room hands its block out to the vectors given it, a line at a time, and a vector that
// outgrows it goes on in the heap with its values; without a room a vector is a plain one.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "core/kernel/room.hpp"

namespace fourd {
namespace {

TEST(Room, VectorsTakeTheirMemoryFromTheRoomUntilItIsFull) {
    room r(3 * room::line);
    room_vector<std::int32_t> a{room_allocator<std::int32_t>(&r)}, b{room_allocator<std::int32_t>(&r)};
    a.reserve(10);  // one line
    b.reserve(20);  // two
    EXPECT_TRUE(r.holds(a.data()));
    EXPECT_TRUE(r.holds(b.data()));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % room::line, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()), reinterpret_cast<std::uintptr_t>(a.data()) + room::line);

    // Full: a grows into the heap and keeps its values.
    a.resize(10);
    std::iota(a.begin(), a.end(), 0);
    a.resize(1000);
    EXPECT_FALSE(r.holds(a.data()));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[static_cast<std::size_t>(i)], i);

    room_vector<std::int32_t> plain;
    plain.reserve(4);
    EXPECT_FALSE(r.holds(plain.data()));
}

TEST(Room, AVectorAssignedFromOneWithARoomTakesTheRoomAlong) {
    room r(room::line);
    room_vector<std::uint64_t> v(100, 7);  // from the heap
    v = room_vector<std::uint64_t>(room_allocator<std::uint64_t>(&r));
    v.reserve(8);
    EXPECT_TRUE(r.holds(v.data()));
    v.assign(8, 3);
    EXPECT_EQ(v.capacity(), 8u);
}

}  // namespace
}  // namespace fourd
