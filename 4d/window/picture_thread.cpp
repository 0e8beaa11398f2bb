#include "window/picture_thread.hpp"

#include <new>
#include <utility>

#include "picture/palette.hpp"
#include "picture/render.hpp"
#include "picture/traversal.hpp"

namespace fourd {

picture_walk fast_walk() {
    return [](const sampling& sm, screen& s, workers& team, const std::atomic<bool>& cancel) {
        render_options o;
        o.order = slice_order::front_first;  // only the complete picture is shown
        o.cancel = &cancel;
        return render(sm, s, team, {}, o);
    };
}

picture_walk reference_walk() {
    return [](const sampling& sm, screen& s, workers&, const std::atomic<bool>& cancel) {
        return traverse(sm, s, [&](int) { return !cancel.load(std::memory_order_relaxed); });
    };
}

picture_thread::picture_thread(workers& team, std::function<void()> ready, picture_walk walk)
    : team_(team), ready_(std::move(ready)), walk_(std::move(walk)), thread_([this] { serve(); }) {}

picture_thread::~picture_thread() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        cancel_.store(true, std::memory_order_relaxed);
    }
    wanted_cv_.notify_one();
    thread_.join();
}

std::uint64_t picture_thread::request(const view& v, const sampling& sm) {
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        number = wanted_.number + 1;
        wanted_ = {v, sm, number};
        cancel_.store(true, std::memory_order_relaxed);
    }
    wanted_cv_.notify_one();
    return number;
}

std::optional<finished_picture> picture_thread::take(screen& s) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!done_job_) return std::nullopt;
    std::swap(s, done_);
    finished_picture f{done_job_->v, done_job_->sm, done_job_->number};
    done_job_.reset();
    return f;
}

std::optional<std::string> picture_thread::failure() {
    const std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(failure_, std::nullopt);
}

bool picture_thread::idle() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return !working_ && started_ == wanted_.number;
}

void picture_thread::serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wanted_cv_.wait(hold, [&] { return stop_ || started_ != wanted_.number; });
        if (stop_) return;
        const job j = wanted_;
        started_ = j.number;
        working_ = true;
        // Only a request made after this one cancels it: both happen under the lock.
        cancel_.store(false, std::memory_order_relaxed);
        hold.unlock();

        bool complete = false;
        std::optional<std::string> failed;
        try {
            back_.depth.resize(1);  // the walk notes the slice of every pixel: for picking
            initgraph(back_, j.sm.size.width, j.sm.size.height);
            load_palette(back_);
            complete = walk_(j.sm, back_, team_, cancel_);
        } catch (const std::bad_alloc&) {
            failed = "nicht genug Speicher";
        } catch (const std::exception& e) {
            failed = std::string("unerwarteter Fehler: ") + e.what();
        } catch (...) {
            // Whatever it was, the thread goes on serving: the window reports it.
            failed = "unerwarteter Fehler";
        }

        hold.lock();
        working_ = false;
        if (failed) {
            failure_ = failed;
        } else if (complete) {
            std::swap(back_, done_);
            done_job_ = j;
        }
        if (failed || complete) {
            hold.unlock();
            ready_();
            hold.lock();
        }
    }
}

}  // namespace fourd
