// The explorer's pictures, computed on a thread of their own: the window's thread never
// waits for a picture. Each view asked for cancels the picture being computed (the walk
// stops within a piece of work) and is computed next, so a burst of keys ends with the
// picture of the last view and never builds a queue. The pictures are computed by the walk
// the session chose (the fast one, front first, on the team of the whole session, or the
// reference walk), into a screen of this thread's own; a complete one waits, swapped in
// whole, until the window takes it. A picture that ends in an exception (out of memory,
// or any other) is reported instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "entry/geometry.hpp"
#include "picture/screen.hpp"
#include "picture/workers.hpp"
#include "view/view.hpp"

namespace fourd {

struct finished_picture {
    view v;
    sampling sm;
    std::uint64_t number = 0;  // as request returned it
};

// How a picture is computed onto s, whose canvas, palette and depth plane are set: false
// when it stopped because cancel was set. Called on the picture thread.
using picture_walk =
    std::function<bool(const sampling& sm, screen& s, workers& team, const std::atomic<bool>& cancel)>;
// The fast walk, front first, on the team (picture/render.hpp).
picture_walk fast_walk();
// The reference walk, one voxel after the other (picture/traversal.hpp); the team idles.
picture_walk reference_walk();

class picture_thread {
public:
    // ready() is called on the picture thread whenever a picture is complete or has failed:
    // it must be quick and safe from any thread (the window posts an event).
    picture_thread(workers& team, std::function<void()> ready, picture_walk walk = fast_walk());
    ~picture_thread();  // cancels the picture being computed and waits for the thread
    picture_thread(const picture_thread&) = delete;
    picture_thread& operator=(const picture_thread&) = delete;

    // The picture of v (sm = make_sampling(v)) from now on; returns its number (1, 2, ...).
    std::uint64_t request(const view& v, const sampling& sm);
    // The newest complete picture since the last take, swapped into s: the screen s held
    // goes back to be drawn on again. Its pixels come with a depth plane (picture/pick.hpp).
    std::optional<finished_picture> take(screen& s);
    // Why the last picture that failed could not be computed, once: a German phrase.
    std::optional<std::string> failure();
    // Whether every picture asked for is complete (or has failed or was cancelled).
    bool idle() const;

private:
    struct job {
        view v;
        sampling sm;
        std::uint64_t number = 0;
    };
    void serve();

    workers& team_;
    std::function<void()> ready_;
    picture_walk walk_;
    mutable std::mutex lock_;
    std::condition_variable wanted_cv_;
    // Under lock_:
    job wanted_;                // the newest view asked for
    std::uint64_t started_ = 0;  // the number of the picture begun last
    bool working_ = false;
    bool stop_ = false;
    screen done_;               // the complete picture waiting to be taken
    std::optional<job> done_job_;
    std::optional<std::string> failure_;
    // Set with a new request (under lock_), read by the walk.
    std::atomic<bool> cancel_{false};
    screen back_;  // the thread's own: the picture being computed
    std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace fourd
