/*
 * Hands a job to the helpers by raising a generation counter and ends it when they have counted
 * pending_ down to zero.
 */
#include "picture/workers.hpp"

#include <algorithm>

namespace fourd {
void relax(int spin) {
    if (spin < spin_limit) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

workers::workers(unsigned count) {
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(count - 1);
    for (unsigned i = 1; i < count; ++i) threads_.emplace_back([this, i] { serve(i); });
}

workers::~workers() {
    // Written before the release increment, so a helper that sees the new generation also sees the
    // stop.
    stop_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (auto& t : threads_) t.join();
}

void workers::run_raw(entry fn, void* ctx) {
    if (threads_.empty()) {
        fn(ctx, 0);
        return;
    }
    fn_ = fn;
    ctx_ = ctx;
    // Set before the generation rises, or a quick helper would count down a stale value.
    pending_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    fn(ctx, 0);
    wait_until(pending_, [](unsigned p) { return p == 0; });
}

void workers::serve(unsigned index) {
    // Equals the counter's initial value, so a thread starting late still notices the first job.
    std::uint32_t seen = 0;
    for (;;) {
        seen = wait_until(generation_, [seen](std::uint32_t g) { return g != seen; });
        if (stop_) return;
        fn_(ctx_, index);
        // With three helpers this returns 3, 2, 1; only the last wakes the caller.
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
}

}  // namespace fourd
