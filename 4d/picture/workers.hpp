// A fixed team of threads that runs one job at a time on all of its members. The
// threads live as long as the team, so a walk pays for starting them only once.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace fourd {

class workers {
public:
    // count threads in all, the caller's included; 0: one per hardware thread.
    explicit workers(unsigned count);
    ~workers();
    workers(const workers&) = delete;
    workers& operator=(const workers&) = delete;

    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Calls job(i) once for every i < size(), i = 0 on the calling thread, and returns
    // when all calls have returned; what they wrote is then visible to the caller.
    template <class Job>
    void run(Job& job) {
        run_raw([](void* j, unsigned i) { (*static_cast<Job*>(j))(i); }, &job);
    }

private:
    using entry = void (*)(void*, unsigned);
    void run_raw(entry fn, void* ctx);
    void serve(unsigned index);

    std::vector<std::thread> threads_;
    // Written by the caller only while no job runs; published by generation_.
    entry fn_ = nullptr;
    void* ctx_ = nullptr;
    bool stop_ = false;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<unsigned> pending_{0};
};

}  // namespace fourd
