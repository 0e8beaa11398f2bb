#include "window/lit_thread.hpp"

#include <new>
#include <utility>

namespace fourd {

lit_thread::lit_thread(unsigned threads, std::function<void()> ready)
    : threads_(threads), ready_(std::move(ready)), thread_([this] { serve(); }) {}

lit_thread::~lit_thread() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        cancel_.store(true, std::memory_order_relaxed);
    }
    wanted_cv_.notify_one();
    thread_.join();
}

void lit_thread::request(const view& v, const sampling& sm, bool coarse) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        wanted_ = {v, sm, coarse, wanted_.number + 1};
        cancel_.store(true, std::memory_order_relaxed);
    }
    wanted_cv_.notify_one();
}

std::optional<finished_lit> lit_thread::take(rgb_picture& p) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!done_job_) return std::nullopt;
    std::swap(p, done_);
    return std::exchange(done_job_, std::nullopt);
}

std::optional<std::string> lit_thread::failure() {
    const std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(failure_, std::nullopt);
}

void lit_thread::serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wanted_cv_.wait(hold, [&] { return stop_ || started_ != wanted_.number; });
        if (stop_) return;
        const job j = wanted_;
        started_ = j.number;
        cancel_.store(false, std::memory_order_relaxed);
        hold.unlock();

        bool complete = false;
        std::optional<std::string> failed;
        try {
            if (!team_) team_ = std::make_unique<workers>(threads_);
            const view wants = body_of_view(j.v);
            if (!body_ || !(wants == body_view_)) {
                body_.reset();
                body_ = make_solid_body(j.sm, *team_, &cancel_);
                body_view_ = wants;
            }
            if (body_) {
                const lit_request full = lit_request_of(j.v, j.sm);
                auto p = render_lit(*body_, j.coarse ? coarse(full) : full, *team_, &cancel_);
                if (p) {
                    back_ = std::move(*p);
                    complete = true;
                }
            }
        } catch (const std::bad_alloc&) {
            failed = "nicht genug Speicher";
            body_.reset();
        } catch (const std::exception& e) {
            failed = std::string("unerwarteter Fehler: ") + e.what();
            body_.reset();
        }

        hold.lock();
        if (failed) {
            failure_ = failed;
        } else if (complete) {
            std::swap(back_, done_);
            done_job_ = finished_lit{j.v, j.coarse};
        }
        if (failed || complete) {
            hold.unlock();
            ready_();
            hold.lock();
        }
    }
}

}  // namespace fourd
