// A fixed team of threads that runs one job at a time on all of its members. The
// threads live as long as the team, so a walk pays for starting them only once. A job
// that throws on any member reaches the caller as an exception of its own, once the
// whole team is done with the job.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace fourd {

// Jobs follow each other within microseconds while a picture is drawn, too soon for
// sleeping and waking, so a waiting thread spins a while before it sleeps.
inline constexpr int spin_limit = 20000;

class workers {
public:
    // count threads in all, the caller's included; 0: one per processor the process
    // may run on.
    explicit workers(unsigned count);
    ~workers();
    workers(const workers&) = delete;
    workers& operator=(const workers&) = delete;

    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Calls job(i) once for every i < size(), i = 0 on the calling thread, and returns
    // when all calls have returned; what they wrote is then visible to the caller. When
    // calls throw, run still waits for all of them, then throws the exception thrown
    // first; the team is ready for the next job.
    template <class Job>
    void run(Job& job) {
        run_raw([](void* j, unsigned i) { (*static_cast<Job*>(j))(i); }, &job);
    }

    // Whether a call of the job now running has thrown: the other calls may give up
    // early, their results are not used.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

private:
    using entry = void (*)(void*, unsigned);
    struct start {
        workers* team;
        unsigned index;
    };
    void run_raw(entry fn, void* ctx);
    void run_placed(entry fn, void* ctx) noexcept;
    void call(unsigned index) noexcept;
    void serve(unsigned index);
    static void* begin(void* s);

    std::vector<start> starts_;
    std::vector<pthread_t> threads_;
    // Member i runs on processor places_[i] while a job runs: with a small team Linux
    // (6.1 and 6.18 seen) often puts a thread it wakes next to the one that woke it and
    // leaves a processor idle for many milliseconds. Empty for large teams and teams larger than
    // the processors the process may use; the system places those.
    std::vector<int> places_;
    // Written by the caller only while no job runs; published by generation_.
    entry fn_ = nullptr;
    void* ctx_ = nullptr;
    bool stop_ = false;
    // The first exception of the job now running; written once, by the call that set
    // failed_, and read by the caller after the job.
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint32_t> pending_{0};
};

// The processors this thread may run on (taskset, containers); empty if unknown.
std::vector<int> allowed_processors();
// How many of them: a team of one thread per processor (at least 1).
unsigned processor_count();

// One step of waiting for another thread that is expected within microseconds: a
// pause, now and then a yield. spin counts the calls so far.
void relax(int spin);

// Sleeping until a changes from old (or spuriously), and waking those who sleep on a:
// std::atomic's wait and notify, which sleep in the system (on Linux a futex). Not in
// WebAssembly: there the libc++ of emscripten 3.1.6 waits by polling, sleeping half the
// time waited so far between looks, and its notify does nothing, so a thread woke up to
// half its wait late (a member of the page's team that had slept since the last picture
// came up to 8 ms late); there they are the engine's own (Atomics.wait and notify).
void sleep_while(const std::atomic<std::uint32_t>& a, std::uint32_t old);
void wake_all(std::atomic<std::uint32_t>& a);
void wake_one(std::atomic<std::uint32_t>& a);

// Returns the value of a once done(value) holds: spins a while, then sleeps until a
// change of a is notified (wake_all, wake_one).
template <class Done>
std::uint32_t wait_until(const std::atomic<std::uint32_t>& a, Done done) {
    std::uint32_t v = a.load(std::memory_order_acquire);
    for (int i = 0; i < spin_limit && !done(v); ++i) {
        relax(i);
        v = a.load(std::memory_order_acquire);
    }
    while (!done(v)) {
        sleep_while(a, v);
        v = a.load(std::memory_order_acquire);
    }
    return v;
}

}  // namespace fourd
