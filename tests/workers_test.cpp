// The thread team: every member runs the job once, and a team that takes all of a few
// processors keeps one member on each while it runs and gives the caller its processors
// back afterwards.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "picture/workers.hpp"

namespace fourd {
namespace {

cpu_set_t mask_of_this_thread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

// Restricts the calling thread to its first n allowed processors for one scope.
class confined {
public:
    explicit confined(int n) : before_(mask_of_this_thread()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = 0, k = 0; c < CPU_SETSIZE && k < n; ++c)
            if (CPU_ISSET(c, &before_)) {
                CPU_SET(c, &set);
                ++k;
            }
        ok_ = CPU_COUNT(&set) == n && pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
        mask_ = set;
    }
    ~confined() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
    bool ok() const { return ok_; }
    const cpu_set_t& mask() const { return mask_; }

private:
    cpu_set_t before_, mask_;
    bool ok_ = false;
};

TEST(Workers, EveryMemberRunsEachJobOnce) {
    for (const unsigned size : {1u, 2u, 5u}) {
        workers team(size);
        ASSERT_EQ(team.size(), size);
        std::vector<std::atomic<int>> calls(size);
        for (int job = 0; job < 3; ++job) {
            auto count = [&](unsigned i) { calls[i].fetch_add(1); };
            team.run(count);
        }
        for (unsigned i = 0; i < size; ++i) EXPECT_EQ(calls[i].load(), 3) << size << " " << i;
    }
}

TEST(Workers, OnAFewProcessorsEachMemberHasOneAndTheCallerGetsItsOwnBack) {
    for (const int n : {2, 3}) {
        confined c(n);
        if (!c.ok()) GTEST_SKIP() << "fewer than " << n << " processors";
        workers team(0);  // one member per processor the caller may use
        ASSERT_EQ(team.size(), static_cast<unsigned>(n));
        std::vector<cpu_set_t> masks(team.size());
        auto note = [&](unsigned i) { masks[i] = mask_of_this_thread(); };
        team.run(note);
        cpu_set_t all;
        CPU_ZERO(&all);
        for (const cpu_set_t& m : masks) {
            EXPECT_EQ(CPU_COUNT(&m), 1) << n << " processors";
            CPU_OR(&all, &all, &m);
        }
        EXPECT_TRUE(CPU_EQUAL(&all, &c.mask())) << n << " processors";
        // Afterwards the caller may run on all of them again: a team made now is as large.
        const cpu_set_t after = mask_of_this_thread();
        EXPECT_TRUE(CPU_EQUAL(&after, &c.mask())) << n << " processors";
        EXPECT_EQ(workers(0).size(), static_cast<unsigned>(n));
    }
}

}  // namespace
}  // namespace fourd
