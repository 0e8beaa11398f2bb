// The thread team: every member runs the job once, a sleeping waiter wakes when told, an
// exception of any member reaches the caller, each member's stack ends in a guard page, and
// every member may run on every processor the caller may.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/team/workers.hpp"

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

// The members make each other while the caller goes on: a job given at once, before most of
// them are there, still runs once on every member, each on a thread of its own; and a team
// ended before its first job, or right after it, waits for the members still being made.
TEST(Workers, AJobGivenBeforeTheMembersAreMadeRunsOnceOnEach) {
    for (const unsigned size : {2u, 3u, 7u, 15u, 16u, 33u}) {
        for (int round = 0; round < 20; ++round) {
            workers team(size);
            ASSERT_EQ(team.size(), size);
            std::vector<std::atomic<int>> calls(size);
            std::vector<std::thread::id> on(size);
            auto note = [&](unsigned i) {
                calls[i].fetch_add(1);
                on[i] = std::this_thread::get_id();
            };
            team.run(note);
            std::vector<std::thread::id> distinct = on;
            std::sort(distinct.begin(), distinct.end());
            EXPECT_EQ(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), size) << size;
            EXPECT_EQ(on[0], std::this_thread::get_id());
            for (unsigned i = 0; i < size; ++i) ASSERT_EQ(calls[i].load(), 1) << size << " " << i;
        }
        for (int round = 0; round < 20; ++round) workers unused(size);
    }
}

// The threads of this process, as the system lists them.
int threads_of_this_process() {
    int n = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) n = std::stoi(line.substr(8));
    return n;
}

// end() lets the threads go before the team is destroyed (the caller writes a file
// meanwhile).
TEST(Workers, AnEndedTeamsThreadsLeaveBeforeItIsDestroyed) {
    { workers first(2); }  // ThreadSanitizer starts a thread of its own with the first one
    const int before = threads_of_this_process();
    ASSERT_GT(before, 0);
    for (const bool with_job : {false, true}) {
        workers team(6);
        std::atomic<unsigned> calls{0};
        auto count = [&](unsigned) { calls.fetch_add(1); };
        if (with_job) team.run(count);
        EXPECT_EQ(calls.load(), with_job ? 6u : 0u);
        team.end();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (threads_of_this_process() != before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(threads_of_this_process(), before) << (with_job ? "after a job" : "without a job");
    }
}

// Long past its spin a waiting thread sleeps: a change that is not the awaited one leaves it
// asleep, the awaited one wakes it, whether one or all sleepers are woken; and a team whose
// members slept since the last job (or since they were made) wakes them for the next.
TEST(Workers, ASleepingWaiterWakesWhenTold) {
    using namespace std::chrono_literals;
    for (const bool all : {true, false}) {
        std::atomic<std::uint32_t> a{0};
        std::atomic<std::uint32_t> got{0};
        std::thread waiter([&] { got = wait_until(a, [](std::uint32_t v) { return v == 2; }); });
        std::this_thread::sleep_for(20ms);
        a.store(1);
        all ? wake_all(a) : wake_one(a);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(got.load(), 0u) << all;
        a.store(2);
        all ? wake_all(a) : wake_one(a);
        waiter.join();
        EXPECT_EQ(got.load(), 2u) << all;
    }
    workers team(3);
    std::atomic<int> calls{0};
    auto count = [&](unsigned) { calls.fetch_add(1); };
    for (int job = 0; job < 2; ++job) {
        std::this_thread::sleep_for(20ms);
        team.run(count);
    }
    EXPECT_EQ(calls.load(), 6);
}

TEST(Workers, AnExceptionReachesTheCallerOnlyOnceEveryMemberHasReturned) {
    using namespace std::chrono_literals;
    for (const unsigned size : {1u, 2u, 5u}) {
        workers team(size);
        for (unsigned thrower = 0; thrower < size; ++thrower) {
            SCOPED_TRACE(std::to_string(size) + " members, member " + std::to_string(thrower));
            std::vector<std::atomic<bool>> returned(size);
            auto job = [&](unsigned i) {
                if (i == thrower) throw std::runtime_error("member " + std::to_string(i));
                std::this_thread::sleep_for(20ms);  // the caller would not wait by chance
                returned[i] = true;
            };
            try {
                team.run(job);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), "member " + std::to_string(thrower));
            }
            for (unsigned i = 0; i < size; ++i) {
                if (i == thrower) continue;
                EXPECT_TRUE(returned[i]) << "member " << i << " still running";
            }
            // The team goes on with the next job, on every member.
            std::atomic<unsigned> calls{0};
            auto count = [&](unsigned) { calls.fetch_add(1); };
            EXPECT_NO_THROW(team.run(count));
            EXPECT_EQ(calls.load(), size);
        }
    }
}

TEST(Workers, TheFirstExceptionWinsAndTheOthersSeeThatTheJobFailed) {
    workers team(3);
    ASSERT_EQ(team.size(), 3u);
    std::atomic<bool> saw_failure{false};
    // Member 2 fails; the others wait for the team to tell, then member 1 fails too.
    auto job = [&](unsigned i) {
        if (i == 2) throw std::runtime_error("first");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!team.failed() && std::chrono::steady_clock::now() < until) relax(0);
        if (!team.failed()) return;
        if (i == 0) saw_failure = true;
        if (i == 1) throw std::logic_error("second");
    };
    try {
        team.run(job);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(saw_failure);
    EXPECT_FALSE(team.failed());  // a new job starts clean
}

// The access rights of the mapping just below the address, as /proc/self/maps has them
// ("---p" for a page nobody may touch); empty when nothing is mapped there.
std::string rights_below(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::string rights;
        fields >> std::hex >> from >> dash >> to >> rights;
        if (from < address && address <= to) return rights;
    }
    return {};
}

TEST(Workers, EveryHelperStackEndsInAGuardPage) {
    workers team(4);
    std::vector<std::uintptr_t> lowest(team.size());
    auto note = [&](unsigned i) {
        pthread_attr_t a;
        if (pthread_getattr_np(pthread_self(), &a) != 0) return;
        void* stack = nullptr;
        std::size_t size = 0;
        pthread_attr_getstack(&a, &stack, &size);
        pthread_attr_destroy(&a);
        lowest[i] = reinterpret_cast<std::uintptr_t>(stack);
    };
    team.run(note);
    for (unsigned i = 1; i < team.size(); ++i) {
        ASSERT_NE(lowest[i], 0u) << "member " << i;
        EXPECT_EQ(rights_below(lowest[i]), "---p") << "member " << i;
    }
}

// Every member may run wherever the caller may, on all of a few processors and on all the
// machine gives: a member kept to one processor would share it with another program's
// thread while the others stand idle.
TEST(Workers, EveryMemberMayRunWhereverTheCallerMay) {
    const int all = static_cast<int>(allowed_processors().size());
    for (const int n : {2, 3, 4, all}) {
        if (n < 2 || n > all) continue;
        confined c(n);
        if (!c.ok()) GTEST_SKIP() << "the processors cannot be narrowed to " << n;
        for (const unsigned size : {static_cast<unsigned>(n), static_cast<unsigned>(n) + 1}) {
            workers team(size);
            std::vector<cpu_set_t> masks(team.size());
            auto note = [&](unsigned i) { masks[i] = mask_of_this_thread(); };
            team.run(note);
            for (unsigned i = 0; i < size; ++i)
                EXPECT_TRUE(CPU_EQUAL(&masks[i], &c.mask())) << "member " << i << " of " << size << " on " << n;
        }
        const cpu_set_t after = mask_of_this_thread();
        EXPECT_TRUE(CPU_EQUAL(&after, &c.mask())) << n << " processors";
        EXPECT_EQ(workers(0).size(), static_cast<unsigned>(n));  // one member per processor it may use
    }
}

}  // namespace
}  // namespace fourd
