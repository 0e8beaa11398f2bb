#include "io/safe/interrupt.hpp"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace fourd {
namespace {

// The handler may only read memory prepared beforehand. Each place of the table is taken
// by one thread, which copies the name into it and then publishes it through an atomic
// pointer; the handler reads the pointers without locking.
struct place {
    std::atomic<bool> taken{false};
    std::atomic<const char*> name{nullptr};
    char buffer[PATH_MAX]{};
};
// constinit: zeros the system gives, made at no cost. Left to a constructor at start, the
// table was written place by place at every start of the program: 33 pages, 33 faults.
constinit place places[temp_files_most];
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// The threads now making a file and entering it; the top bit is set once the handler runs.
// The handler waits for the count to drop to zero before it removes the files, and a thread
// that finds the bit set makes nothing more: so no file is made and left unnamed. Making a
// file holds the signals back on its own thread, so that the handler never waits for the
// thread it runs on.
std::atomic<unsigned> making{0};
constexpr unsigned ending = 1u << 31;
static_assert(std::atomic<unsigned>::is_always_lock_free);

// The progress line: its terminal and its width, 0 when none is shown.
std::atomic<int> line_fd{-1};
std::atomic<std::size_t> line_width{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The line written at the end: two buffers, one of them published; a new line is copied
// into the other one and then published, by one thread at a time (under line_lock, which
// the handler never takes). The handler reads the published one only once every thread has
// left its step (making), and none enters one afterwards.
struct said {
    char text[interrupt_line_most]{};
    std::size_t size = 0;
};
constinit said lines[2];
std::atomic<said*> line_said{nullptr};
std::mutex line_lock;
static_assert(std::atomic<said*>::is_always_lock_free);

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

// The end, for a signal or when memory runs out: the progress line blanked, the files
// removed, then the line written (with its newline): the one given, or if none the one
// prepared.
[[noreturn]] void end_with(int status, const char* given) {
    // Only async-signal-safe calls: write, unlink and _exit, and lock-free atomics.
    // A second end, on another thread, waits for the first one's.
    if (making.fetch_or(ending) & ending) {
        for (;;) pause();
    }
    if (std::size_t width = line_width.load(); width > 0) {
        const int fd = line_fd.load();
        put(fd, "\r", 1);
        for (; width > 0; width -= std::min(width, blanks.size()))
            put(fd, blanks.data(), std::min(width, blanks.size()));
        put(fd, "\r", 1);
    }
    // The others are inside mkstemp or copying a name: microseconds.
    while ((making.load() & ~ending) != 0) {
    }
    for (place& p : places)
        if (const char* name = p.name.load()) unlink(name);
    if (given) {
        put(STDERR_FILENO, given, std::strlen(given));
    } else if (const said* line = line_said.load()) {
        put(STDERR_FILENO, line->text, line->size);
    }
    _exit(status);
}

extern "C" void on_interrupt(int sig) { end_with(128 + sig, nullptr); }

// A step the handler waits for, with the signals held back on this thread so that the
// handler never waits for the thread it runs on. Once the handler runs on another thread
// the program is about to end, and the step waits for that.
class step {
public:
    step() {
        sigset_t stop;
        sigemptyset(&stop);
        for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&stop, sig);
        pthread_sigmask(SIG_BLOCK, &stop, &before_);
        for (unsigned m = making.load();;) {
            if (m & ending) {
                for (;;) pause();
            }
            if (making.compare_exchange_weak(m, m + 1)) break;
        }
    }
    ~step() {
        making.fetch_sub(1);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    step(const step&) = delete;
    step& operator=(const step&) = delete;

private:
    sigset_t before_;
};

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

temp_file make_temp_file(std::string& path) {
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return {};
    }
    temp_file made;
    int err = EMFILE;
    {
        const step entering;
        for (int i = 0; i < temp_files_most && made.place < 0; ++i) {
            bool free = false;
            if (places[i].taken.compare_exchange_strong(free, true)) made.place = i;
        }
        if (made.place >= 0) {
            made.fd = mkstemp(path.data());
            err = errno;
            place& p = places[made.place];
            if (made.fd >= 0) {
                std::memcpy(p.buffer, path.c_str(), path.size() + 1);
                p.name.store(p.buffer);
            } else {
                p.taken.store(false);
                made.place = -1;
            }
        }
    }
    errno = err;
    return made;
}

void say_on_interrupt(const std::string& line) {
    const std::lock_guard<std::mutex> hold(line_lock);
    const step replacing;
    if (line.empty()) {
        line_said.store(nullptr);
        return;
    }
    said* next = line_said.load() == &lines[0] ? &lines[1] : &lines[0];
    next->size = std::min(line.size(), sizeof next->text);
    std::memcpy(next->text, line.data(), next->size);
    line_said.store(next);
}

void release_temp_file(int place) {
    if (place < 0 || place >= temp_files_most) return;
    places[place].name.store(nullptr);
    places[place].taken.store(false);
}

void end_now(const char* line, int status) { end_with(status, line); }

void erase_on_interrupt(int fd, std::size_t width) {
    line_width.store(0);
    line_fd.store(fd);
    line_width.store(width);
}

}  // namespace fourd
