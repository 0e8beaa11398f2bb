// The explorer's lit pictures, computed on a thread of their own as picture_thread.hpp
// computes the classic ones: each request cancels the picture being computed, and a
// complete one waits, swapped in whole, until the window takes it. The solid body of the
// last view is kept: a request that only turns the camera (or changes the light or the
// canvas) draws from it at once, without computing the set again. The thread has a team of
// its own (started with the first request), so that a classic picture still being
// cancelled on the session's team never holds it up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "body/solid_body.hpp"
#include "entry/geometry.hpp"
#include "lit/render_lit.hpp"
#include "picture/workers.hpp"
#include "view/view.hpp"

namespace fourd {

struct finished_lit {
    view v;
    bool coarse = false;
};

class lit_thread {
public:
    // threads: the team's size (0: one per processor). ready() as for picture_thread.
    lit_thread(unsigned threads, std::function<void()> ready);
    ~lit_thread();
    lit_thread(const lit_thread&) = delete;
    lit_thread& operator=(const lit_thread&) = delete;

    // The picture of v (sm = make_sampling(v)) from now on; coarse: the quick one.
    void request(const view& v, const sampling& sm, bool coarse);
    // The newest complete picture since the last take, swapped into p.
    std::optional<finished_lit> take(rgb_picture& p);
    // Why the last picture that failed could not be computed, once: a German phrase.
    std::optional<std::string> failure();

private:
    struct job {
        view v;
        sampling sm;
        bool coarse = false;
        std::uint64_t number = 0;
    };
    void serve();

    unsigned threads_;
    std::function<void()> ready_;
    std::mutex lock_;
    std::condition_variable wanted_cv_;
    // Under lock_:
    job wanted_;
    std::uint64_t started_ = 0;
    bool stop_ = false;
    rgb_picture done_;
    std::optional<finished_lit> done_job_;
    std::optional<std::string> failure_;
    std::atomic<bool> cancel_{false};
    // The thread's own.
    std::unique_ptr<workers> team_;
    std::optional<solid_body> body_;
    view body_view_;
    rgb_picture back_;
    std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace fourd
