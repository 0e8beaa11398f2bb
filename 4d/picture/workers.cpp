#include "picture/workers.hpp"

#include <algorithm>

namespace fourd {
namespace {

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Jobs follow each other within microseconds while a picture is drawn, too soon for
// sleeping and waking, so a waiting thread spins a while before it sleeps.
constexpr int spins = 20000;

template <class T, class Done>
T await(const std::atomic<T>& a, Done done) {
    T v = a.load(std::memory_order_acquire);
    for (int i = 0; i < spins && !done(v); ++i) {
        pause();
        v = a.load(std::memory_order_acquire);
    }
    while (!done(v)) {
        a.wait(v, std::memory_order_acquire);
        v = a.load(std::memory_order_acquire);
    }
    return v;
}

}  // namespace

workers::workers(unsigned count) {
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(count - 1);
    for (unsigned i = 1; i < count; ++i) threads_.emplace_back([this, i] { serve(i); });
}

workers::~workers() {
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
    pending_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    fn(ctx, 0);
    await(pending_, [](unsigned p) { return p == 0; });
}

void workers::serve(unsigned index) {
    std::uint32_t seen = 0;
    for (;;) {
        seen = await(generation_, [seen](std::uint32_t g) { return g != seen; });
        if (stop_) return;
        fn_(ctx_, index);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
}

}  // namespace fourd
