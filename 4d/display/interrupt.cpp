#include "display/interrupt.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace fourd {
namespace {

// The handler may only read memory prepared beforehand: the name is copied here first and
// published through an atomic pointer, which the handler reads without locking.
char doomed_name[PATH_MAX];
std::atomic<const char*> doomed{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// The progress line: its terminal and its width, 0 when none is shown.
std::atomic<int> line_fd{-1};
std::atomic<std::size_t> line_width{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

constexpr auto blanks = [] {
    std::array<char, 64> b{};
    b.fill(' ');
    return b;
}();

void put(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, text, n);
        if (w > 0) {
            text += w;
            n -= static_cast<std::size_t>(w);
        } else if (w == 0 || errno != EINTR) {
            return;
        }
    }
}

extern "C" void on_interrupt(int sig) {
    // Only async-signal-safe calls: write, unlink and _exit.
    if (std::size_t width = line_width.load(); width > 0) {
        const int fd = line_fd.load();
        put(fd, "\r", 1);
        for (; width > 0; width -= std::min(width, blanks.size()))
            put(fd, blanks.data(), std::min(width, blanks.size()));
        put(fd, "\r", 1);
    }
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

void erase_on_interrupt(int fd, std::size_t width) {
    line_width.store(0);
    line_fd.store(fd);
    line_width.store(width);
}

}  // namespace fourd
