// Two pieces of work at once: the calling thread's failure stops and joins the other
// before it goes on (a joinable thread left behind would end the program), and the other
// thread's failure reaches the caller.
#include "animation/alongside.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace fourd {
namespace {

using namespace std::chrono_literals;

// The other thread works until it is told to stop; then it notes that it saw the stop.
struct endless {
    std::atomic<bool> started{false}, saw_stop{false};
    void operator()(const std::atomic<bool>& stop) {
        started = true;
        while (!stop.load()) std::this_thread::sleep_for(1ms);
        saw_stop = true;
    }
};

TEST(Alongside, AFailureHereStopsAndJoinsTheOtherThreadFirst) {
    const struct {
        const char* name;
        bool standard;  // a std::exception, or any other
    } cases[] = {{"runtime_error", true}, {"int", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endless other;
        bool caught = false;
        try {
            run_alongside([&](const std::atomic<bool>& stop) { other(stop); },
                          [&] {
                              while (!other.started) std::this_thread::sleep_for(1ms);
                              if (c.standard) throw std::runtime_error("the window failed");
                              throw 7;
                          });
        } catch (const std::runtime_error& e) {
            caught = c.standard && std::string(e.what()) == "the window failed";
        } catch (int n) {
            caught = !c.standard && n == 7;
        }
        EXPECT_TRUE(caught);
        EXPECT_TRUE(other.saw_stop) << "the other thread still ran when the failure went on";
    }
}

TEST(Alongside, TheEndHereStopsTheOtherThread) {
    endless other;
    run_alongside([&](const std::atomic<bool>& stop) { other(stop); },
                  [&] { while (!other.started) std::this_thread::sleep_for(1ms); });
    EXPECT_TRUE(other.saw_stop);
}

TEST(Alongside, AFailureOfTheOtherThreadReachesTheCallerAfterHereEnds) {
    bool here_ran = false;
    EXPECT_THROW(run_alongside([](const std::atomic<bool>&) { throw std::bad_alloc(); },
                               [&] { here_ran = true; }),
                 std::bad_alloc);
    EXPECT_TRUE(here_ran);
}

}  // namespace
}  // namespace fourd
