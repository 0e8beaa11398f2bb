#include "animation/frame_scheduler.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace fourd {
namespace {

// Keeps the calling thread, and the team it makes afterwards, to these processors.
void keep_to(const std::vector<int>& cpus) {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : cpus) CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#else
    (void)cpus;
#endif
}

// Everything the threads of one run share, under `lock`.
struct run_state {
    std::mutex lock;
    std::condition_variable screen_freed, frame_done, taken_more;
    std::vector<screen> screens;
    std::vector<std::size_t> free;      // screens no frame uses
    std::map<int, std::size_t> done;    // finished frames not yet taken, with their screens
    int next = 0;                       // the next frame to hand out
    int next_taken = 0;                 // in order: the frame the sink takes next
    int claimed = 0, taken = 0;         // frames handed to the sink, and taken by it
    bool stop = false;                  // no more frames are started or taken
    std::exception_ptr failure;         // the first thrown
    std::atomic<bool> stopping{false};  // the same as stop, for the walks to see at once

    void halt() {
        stop = true;
        stopping.store(true, std::memory_order_relaxed);
        screen_freed.notify_all();
        frame_done.notify_all();
        taken_more.notify_all();
    }
    void fail(std::exception_ptr e) {
        if (!failure) failure = std::move(e);
        halt();
    }
};

}  // namespace

std::vector<unsigned> team_sizes(unsigned threads, unsigned team, int frames,
                                 std::size_t screens_most) {
    threads = std::max(threads, 1u);
    team = std::clamp(team ? team : team_default, 1u, threads);
    // Fewer frames than teams: larger teams, so that every thread has work.
    std::size_t teams = threads / team;
    teams = std::min<std::size_t>(teams, static_cast<std::size_t>(std::max(frames, 1)));
    teams = std::min(teams, std::max<std::size_t>(screens_most, 2) - 1);
    // The threads left over join the teams one each.
    std::vector<unsigned> sizes(teams, static_cast<unsigned>(threads / teams));
    for (std::size_t i = 0; i < threads % teams; ++i) ++sizes[i];
    return sizes;
}

bool make_frames(const frame_schedule& plan, const frame_drawer& draw, const frame_sink& sink,
                 const frames_taken& taken, const std::atomic<bool>* cancel) {
    const int total = plan.last - plan.first + 1;
    if (total <= 0) return true;
    const std::vector<int> cpus = allowed_processors();
    const unsigned threads =
        plan.threads ? plan.threads
                     : static_cast<unsigned>(!cpus.empty() ? cpus.size()
                                                           : std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t screens_most = plan.memory / std::max<std::size_t>(plan.frame_bytes, 1);
    const std::vector<unsigned> teams = team_sizes(threads, plan.team, total, screens_most);
    const unsigned sinks = plan.in_order ? 1 : std::clamp(plan.sinks, 1u, 16u);

    run_state st;
    st.next = plan.first;
    st.next_taken = plan.first;
    // A screen for every team and every sink thread, one more, within the memory.
    const std::size_t screens = std::min(teams.size() + sinks + 1, std::max<std::size_t>(screens_most, 2));
    st.screens.resize(screens);
    for (std::size_t i = 0; i < screens; ++i) st.free.push_back(screens - 1 - i);

    // Each team on processors of its own where there are enough for all.
    std::size_t placed = 0;
    for (const unsigned n : teams) placed += n;
    const bool place = !cpus.empty() && placed <= cpus.size();

    const auto compute = [&](std::size_t index) {
        try {
            if (place) {
                std::size_t from = 0;
                for (std::size_t i = 0; i < index; ++i) from += teams[i];
                keep_to(std::vector<int>(cpus.begin() + static_cast<std::ptrdiff_t>(from),
                                         cpus.begin() + static_cast<std::ptrdiff_t>(from + teams[index])));
            }
            workers team(teams[index]);
            for (;;) {
                std::size_t at = 0;
                int k = 0;
                {
                    std::unique_lock<std::mutex> hold(st.lock);
                    st.screen_freed.wait(hold, [&] { return st.stop || st.next > plan.last || !st.free.empty(); });
                    if (st.stop || st.next > plan.last) return;
                    at = st.free.back();
                    st.free.pop_back();
                    k = st.next++;
                }
                const bool drawn = draw(k, st.screens[at], team, st.stopping);
                const std::lock_guard<std::mutex> hold(st.lock);
                if (!drawn) {
                    st.halt();
                    return;
                }
                st.done.emplace(k, at);
                st.frame_done.notify_all();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(st.lock);
            st.fail(std::current_exception());
        }
    };
    const auto deliver = [&] {
        try {
            for (;;) {
                int k = 0;
                std::size_t at = 0;
                {
                    std::unique_lock<std::mutex> hold(st.lock);
                    const auto ready = [&] {
                        if (st.done.empty()) return false;
                        return !plan.in_order || st.done.begin()->first == st.next_taken;
                    };
                    st.frame_done.wait(hold, [&] { return st.stop || st.claimed == total || ready(); });
                    if (st.stop || st.claimed == total) return;
                    const auto first = st.done.begin();
                    k = first->first;
                    at = first->second;
                    st.done.erase(first);
                    ++st.claimed;
                    ++st.next_taken;
                }
                const bool ok = sink(k, st.screens[at]);
                const std::lock_guard<std::mutex> hold(st.lock);
                st.free.push_back(at);
                // A frame the sink refused was not taken: the run has not made it.
                if (ok) {
                    ++st.taken;
                } else {
                    st.halt();
                }
                st.screen_freed.notify_one();
                st.taken_more.notify_all();
                // The others may be waiting for the last frame to be claimed.
                if (st.claimed == total) st.frame_done.notify_all();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(st.lock);
            st.fail(std::current_exception());
        }
    };

    std::vector<std::thread> running;
    try {
        for (std::size_t i = 0; i < teams.size(); ++i) running.emplace_back(compute, i);
        for (unsigned i = 0; i < sinks; ++i) running.emplace_back(deliver);
    } catch (...) {
        const std::lock_guard<std::mutex> hold(st.lock);
        st.fail(std::current_exception());
    }

    // The calling thread tells the progress and watches for the cancel.
    int told = 0;
    for (;;) {
        int now = 0;
        {
            std::unique_lock<std::mutex> hold(st.lock);
            st.taken_more.wait_for(hold, std::chrono::milliseconds(10), [&] {
                return st.stop || st.taken != told;
            });
            if (cancel && cancel->load(std::memory_order_relaxed)) st.halt();
            if (st.stop) break;
            now = st.taken;
        }
        if (now != told) {
            told = now;
            bool go_on = true;
            try {
                go_on = !taken || taken(now);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(st.lock);
                st.fail(std::current_exception());
                break;
            }
            if (!go_on) {
                const std::lock_guard<std::mutex> hold(st.lock);
                st.halt();
                break;
            }
        }
        if (now == total) break;
    }
    {
        const std::lock_guard<std::mutex> hold(st.lock);
        st.halt();
    }
    for (std::thread& t : running) t.join();
    if (st.failure) std::rethrow_exception(st.failure);
    return st.taken == total;
}

}  // namespace fourd
