#include "io/safe/out_of_memory.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "io/safe/interrupt.hpp"
#include "io/terminal/prompt_line.hpp"

namespace fourd {
namespace {

// Address space only: its pages are never touched. Room for the lists of nodes that the
// clearing of a large tree makes, and for TBB's bookkeeping of the unwinding.
constexpr std::size_t reserve_size = std::size_t{64} << 20;

std::atomic<void*> reserve{nullptr};
std::atomic<bool> ran_out{false};
std::terminate_handler before = nullptr;

extern "C" void on_crash(int) { end_out_of_memory(); }

void on_no_memory() {
    if (!ran_out.exchange(true)) {
        if (void* r = reserve.exchange(nullptr)) munmap(r, reserve_size);
        // From now on a crash is the failure's: OpenVDB may clear a tree it left half made.
        struct sigaction sa{};
        sa.sa_handler = on_crash;
        sa.sa_flags = SA_RESETHAND;
        sigfillset(&sa.sa_mask);
        for (const int sig : {SIGSEGV, SIGBUS}) sigaction(sig, &sa, nullptr);
    }
    throw std::bad_alloc();
}

[[noreturn]] void on_terminate() {
    if (out_of_memory(std::current_exception())) end_out_of_memory();
    if (before) before();
    std::abort();
}

}  // namespace

void end_cleanly_when_memory_runs_out() {
    void* r = mmap(nullptr, reserve_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (r != MAP_FAILED) reserve.store(r);
    std::set_new_handler(on_no_memory);
    before = std::set_terminate(on_terminate);
}

bool out_of_memory(const std::exception_ptr& e) {
    if (ran_out.load()) return true;
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::system_error& s) {
        // std::thread's.
        return s.code() == std::errc::resource_unavailable_try_again || s.code() == std::errc::not_enough_memory;
    } catch (const std::runtime_error& r) {
        // TBB's, for a thread it could not start.
        return std::strncmp(r.what(), "pthread_create has failed", 25) == 0;
    } catch (...) {
    }
    return false;
}

void end_out_of_memory() {
    // One line, made without allocating.
    static char line[64];
    std::strcpy(line, line_break_before(STDERR_FILENO));
    std::strcat(line, "4d: Nicht genug Speicher.\n");
    end_now(line, 1);
}

}  // namespace fourd
