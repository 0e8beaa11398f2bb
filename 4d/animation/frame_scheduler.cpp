// A run of make_frames in four pieces, each with a lock of its own and no thread holding two
// at once:
// - scheduling (frame_dealer): hands out the frame numbers in order, each with a free screen;
//   a team waits while none is free. Since only a holder of a screen gets a number, the lowest
//   frame still missing is always being drawn, and an in-order sink never waits for ever.
// - ordering (finished_frames): the drawn frames not yet taken; hands the next to a sink
//   thread: any of them, or in order only the next in turn.
// - sinking (deliver): the sink takes the frame, the screen goes back to the dealer, and the
//   tally counts the frame as taken only if the sink took it: a frame the sink refused ends
//   the run, and make_frames then says false.
// - stopping (run::halt): one flag the walks see at once (stopping) and a stop of each piece,
//   which wakes its waiters; the first exception thrown is kept for the caller.
// The calling thread only watches the tally, the cancel and the progress callback.
#include "animation/frame_scheduler.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace fourd {
namespace {

// A frame and the screen it is drawn on.
struct frame_slot {
    int k = 0;
    std::size_t at = 0;
};

// The frames first ... last handed out in order, each with a free screen.
class frame_dealer {
public:
    frame_dealer(int first, int last, std::size_t screens) : next_(first), last_(last), screens_(screens) {
        for (std::size_t i = 0; i < screens; ++i) free_.push_back(screens - 1 - i);
    }

    // The next frame and a free screen for it, once one is free; none when every frame is
    // handed out or the run stopped.
    std::optional<frame_slot> take() {
        std::unique_lock<std::mutex> hold(lock_);
        freed_.wait(hold, [&] { return stopped_ || next_ > last_ || !free_.empty(); });
        if (stopped_ || next_ > last_) return std::nullopt;
        const std::size_t at = free_.back();
        free_.pop_back();
        return frame_slot{next_++, at};
    }
    void give_back(std::size_t at) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            free_.push_back(at);
        }
        freed_.notify_one();
    }
    void stop() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        freed_.notify_all();
    }
    // The screen of a slot: only its holder touches it.
    screen& operator[](std::size_t at) { return screens_[at]; }

private:
    std::mutex lock_;
    std::condition_variable freed_;
    int next_;
    const int last_;
    std::vector<std::size_t> free_;
    bool stopped_ = false;
    std::vector<screen> screens_;
};

// The drawn frames not yet claimed by a sink thread.
class finished_frames {
public:
    finished_frames(int first, int total, bool in_order)
        : in_turn_(first), total_(total), in_order_(in_order) {}

    void put(frame_slot f) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            done_.emplace(f.k, f.at);
        }
        ready_.notify_all();
    }
    // The lowest finished frame (in order: once it is the next in turn); none when every frame
    // is claimed or the run stopped.
    std::optional<frame_slot> claim() {
        std::unique_lock<std::mutex> hold(lock_);
        const auto ready = [&] {
            return !done_.empty() && (!in_order_ || done_.begin()->first == in_turn_);
        };
        ready_.wait(hold, [&] { return stopped_ || claimed_ == total_ || ready(); });
        if (stopped_ || claimed_ == total_) return std::nullopt;
        const auto first = done_.begin();
        const frame_slot f{first->first, first->second};
        done_.erase(first);
        ++in_turn_;
        if (++claimed_ == total_) ready_.notify_all();  // the other sink threads may go
        return f;
    }
    void stop() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::map<int, std::size_t> done_;  // by frame: its screen
    int in_turn_;                      // in order: the frame claimed next
    int claimed_ = 0;
    const int total_;
    const bool in_order_;
    bool stopped_ = false;
};

// The frames the sink has taken, for the calling thread to tell.
class tally {
public:
    void taken_one() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++taken_;
        }
        changed_.notify_all();
    }
    void stop() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
    }
    struct seen {
        int taken;
        bool stopped;
    };
    // Waits at most `most` for a count other than `told` or a stop.
    seen wait(int told, std::chrono::milliseconds most) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, most, [&] { return stopped_ || taken_ != told; });
        return {taken_, stopped_};
    }
    int taken() {
        const std::lock_guard<std::mutex> hold(lock_);
        return taken_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int taken_ = 0;
    bool stopped_ = false;
};

// Everything the threads of one run share.
struct run {
    run(const frame_schedule& plan, int total, std::size_t screens)
        : frames(plan.first, plan.last, screens), finished(plan.first, total, plan.in_order) {}

    frame_dealer frames;
    finished_frames finished;
    tally taken;
    std::atomic<bool> stopping{false};  // for the walks to see at once

    void halt() {
        stopping.store(true, std::memory_order_relaxed);
        frames.stop();
        finished.stop();
        taken.stop();
    }
    void fail(std::exception_ptr e) {
        {
            const std::lock_guard<std::mutex> hold(failure_lock);
            if (!failure) failure = std::move(e);
        }
        halt();
    }
    // The first exception thrown; read by the caller once every thread has ended.
    std::exception_ptr first_failure() {
        const std::lock_guard<std::mutex> hold(failure_lock);
        return failure;
    }

private:
    std::mutex failure_lock;
    std::exception_ptr failure;
};

// A computing thread: draws frame after frame on a team of its own.
void draw_frames(run& r, const frame_drawer& draw, unsigned team_size) {
    try {
        workers team(team_size);
        while (const std::optional<frame_slot> f = r.frames.take()) {
            if (!draw(f->k, r.frames[f->at], team, r.stopping)) return r.halt();
            r.finished.put(*f);
        }
    } catch (...) {
        r.fail(std::current_exception());
    }
}

// A sink thread: hands finished frames to the sink and their screens back.
void deliver(run& r, const frame_sink& sink) {
    try {
        while (const std::optional<frame_slot> f = r.finished.claim()) {
            const bool took = sink(f->k, r.frames[f->at]);
            r.frames.give_back(f->at);
            if (!took) return r.halt();
            r.taken.taken_one();
        }
    } catch (...) {
        r.fail(std::current_exception());
    }
}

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
    const unsigned threads = plan.threads ? plan.threads : processor_count();
    const std::size_t screens_most = plan.memory / std::max<std::size_t>(plan.frame_bytes, 1);
    const std::vector<unsigned> teams = team_sizes(threads, plan.team, total, screens_most);
    const unsigned sinks = plan.in_order ? 1 : std::clamp(plan.sinks, 1u, 16u);
    // A screen for every team and every sink thread, one more, within the memory.
    const std::size_t screens = std::min(teams.size() + sinks + 1, std::max<std::size_t>(screens_most, 2));
    run r(plan, total, screens);

    // Every thread where the system puts it: teams placed by the program would take the same
    // processors as another run beside it.
    std::vector<std::thread> running;
    try {
        for (const unsigned n : teams) running.emplace_back([&r, &draw, n] { draw_frames(r, draw, n); });
        for (unsigned i = 0; i < sinks; ++i) running.emplace_back([&r, &sink] { deliver(r, sink); });
    } catch (...) {
        r.fail(std::current_exception());
    }

    // The calling thread tells the progress and watches for the cancel.
    using namespace std::chrono_literals;
    for (int told = 0;;) {
        const tally::seen now = r.taken.wait(told, 10ms);
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        if (now.stopped) break;
        if (now.taken != told) {
            told = now.taken;
            bool go_on = true;
            try {
                go_on = !taken || taken(told);
            } catch (...) {
                r.fail(std::current_exception());
                break;
            }
            if (!go_on) break;
        }
        if (told == total) break;
    }
    r.halt();
    for (std::thread& t : running) t.join();
    if (const std::exception_ptr e = r.first_failure()) std::rethrow_exception(e);
    return r.taken.taken() == total;
}

}  // namespace fourd
