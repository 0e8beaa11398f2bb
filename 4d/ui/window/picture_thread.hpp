// The explorer's pictures, computed on a thread of their own (newest_job.hpp): each view
// asked for cancels the picture being computed (the walk stops within a piece of work), a
// complete one waits, swapped in whole, until the window takes it, and a picture that ends
// in an exception is reported instead. The pictures are computed by the walk the session
// chose (the fast one, front first, on the team of the whole session, or the reference
// walk), into a screen of the thread's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/geometry/geometry.hpp"
#include "classic/screen.hpp"
#include "core/team/workers.hpp"
#include "core/view/view.hpp"
#include "ui/window/newest_job.hpp"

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
// The fast walk, front first, on the team (classic/render.hpp).
picture_walk fast_walk();
// The reference walk, one voxel after the other (classic/traversal.hpp); the team idles.
picture_walk reference_walk();

class picture_thread {
public:
    // ready() is called on the picture thread whenever a picture is complete or has failed:
    // it must be quick and safe from any thread (the window posts an event).
    picture_thread(workers& team, std::function<void()> ready, picture_walk walk = fast_walk());
    picture_thread(const picture_thread&) = delete;
    picture_thread& operator=(const picture_thread&) = delete;
    // The destructor cancels the picture being computed and waits for the thread.

    // The picture of v (sm = make_sampling(v)) from now on; returns its number (1, 2, ...).
    std::uint64_t request(const view& v, const sampling& sm) { return jobs_.request({v, sm}); }
    // The newest complete picture since the last take, swapped into s: the screen s held
    // goes back to be drawn on again. Its pixels come with a depth plane (classic/pick.hpp).
    std::optional<finished_picture> take(screen& s);
    // Why the last picture that failed could not be computed, once: a German phrase.
    std::optional<std::string> failure() { return jobs_.failure(); }
    // Whether every picture asked for is complete (or has failed or was cancelled).
    bool idle() const { return jobs_.idle(); }

private:
    struct job {
        view v;
        sampling sm;
    };
    bool compute(const job& j, screen& s, const std::atomic<bool>& cancel);

    workers& team_;
    picture_walk walk_;
    newest_job<job, screen> jobs_;  // last: its thread starts once everything above exists
};

}  // namespace fourd
