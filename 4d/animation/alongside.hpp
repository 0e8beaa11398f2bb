// Two pieces of work at once: one on a thread of its own, the other on the calling thread
// (which must be the window's, for playback). However the calling thread's work ends, by
// returning or by an exception, the other is told to stop and waited for before the
// exception goes on: a thread is never left running, or joinable, behind a failure.
#pragma once

#include <atomic>
#include <functional>

namespace fourd {

// Runs beside(stop) on a new thread and here() on this one. When here() ends, stop is set
// and the thread is joined; beside should end soon after stop is set. Throws what here()
// threw, or else what beside threw.
void run_alongside(const std::function<void(const std::atomic<bool>& stop)>& beside,
                   const std::function<void()>& here);

}  // namespace fourd
