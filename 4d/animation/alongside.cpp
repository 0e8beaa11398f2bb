/*
 * Runs one function on a new thread beside another on the calling thread, with a shared stop flag
 * and a join that happens on every way out.
 */
#include "animation/alongside.hpp"

#include <exception>
#include <thread>

namespace fourd {

void run_alongside(const std::function<void(const std::atomic<bool>& stop)>& beside,
                   const std::function<void()>& here) {
    std::atomic<bool> stop{false};
    std::exception_ptr failed_beside;
    std::thread other([&] {
        try {
            beside(stop);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept here
            // and read only after the join.
            failed_beside = std::current_exception();
        }
    });
    // Set and joined on every way out of here(), exceptions included.
    struct joined {
        std::atomic<bool>& stop;
        std::thread& other;
        ~joined() {
            stop.store(true);
            other.join();
        }
    };
    {
        const joined on_the_way_out{stop, other};
        here();
    }
    if (failed_beside) std::rethrow_exception(failed_beside);
}

}  // namespace fourd
