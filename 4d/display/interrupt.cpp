#include "display/interrupt.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace fourd {
namespace {

// The handler may only read memory prepared beforehand: the name is copied here first and
// published through an atomic pointer, which the handler reads without locking.
char doomed_name[PATH_MAX];
std::atomic<const char*> doomed{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void on_interrupt(int sig) {
    // Only async-signal-safe calls: unlink and _exit.
    if (const char* p = doomed.load()) unlink(p);
    _exit(128 + sig);
}

}  // namespace

void end_on_interrupt() {
    struct sigaction sa{};
    sa.sa_handler = on_interrupt;
    sigfillset(&sa.sa_mask);  // a second signal must not cut the first one's cleanup short
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction old{};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

void remove_on_interrupt(const char* path) {
    doomed.store(nullptr);
    if (!path || std::strlen(path) >= sizeof doomed_name) return;
    std::strcpy(doomed_name, path);
    doomed.store(doomed_name);
}

}  // namespace fourd
