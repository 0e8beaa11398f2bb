// The explorer's frame: the time from a change of the view (a key) to the presented
// picture, through the window's own path: the view handed to the picture thread, the
// picture computed front first on the session's team, handed over, and presented in an SDL
// window. The view steps the held coordinate up and down by 1/64 of the side (Page Up,
// Page Down), so every frame is a new picture of about the same cost.
//
//   frame_bench [--reps N] [--threads N]
//
// The window opens on $DISPLAY (an X server, Xvfb will do) or wherever SDL_VIDEODRIVER
// says; with neither, on SDL's "dummy" driver, which presents nowhere. On two processors:
// taskset -c 0,1 build/bench/frame_bench (the team then has two members).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "ui/window/picture_thread.hpp"
#include "ui/window/window.hpp"
#include "core/geometry/geometry.hpp"
#include "ui/explore/moves.hpp"
#include "core/team/walk_heap.hpp"
#include "core/kernel/kernel_simd.hpp"
#include "typical.hpp"

namespace {

using namespace fourd;
using clock_type = std::chrono::steady_clock;

struct frame_case {
    std::int16_t gr, inskin, outskin;
    canvas size;
};
const frame_case cases[] = {
    {350, 20, 12, {640, 480}},
    {350, 200, 150, {640, 480}},
    {1000, 20, 12, {1920, 1080}},
    {1000, 200, 150, {1920, 1080}},
};

double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    fourd::heap_for_walks();  // the heap as the program has it
    int reps = 51;
    unsigned threads = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--reps")) reps = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--threads")) threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!(display && *display) && !(driver && *driver)) setenv("SDL_VIDEODRIVER", "dummy", 1);
    driver = std::getenv("SDL_VIDEODRIVER");

    workers team(threads);
    std::mutex m;
    std::condition_variable cv;
    int reported = 0;
    picture_thread pictures(team, [&] {
        {
            const std::lock_guard<std::mutex> hold(m);
            ++reported;
        }
        cv.notify_all();
    });

    std::printf("corners -1.5 -1.5 -1.5 0, side 3; team of %u; kernel %s; window on %s; %d frames each\n",
                team.size(), kernel_target_name(kernel_targets().front()).c_str(),
                driver && *driver ? driver : (std::string("DISPLAY=") + display).c_str(), reps);
    std::printf("%-5s %-8s %-10s %9s %9s %9s %9s %12s\n", "gr", "in/out", "canvas", "best ms",
                "median", "90 %", "worst", "present med");
    for (const frame_case& c : cases) {
        view v;
        v.e = testing::typical_entries(c.gr, c.inskin, c.outskin);
        v.size = c.size;
        std::string why;
        auto window = sdl_window::open(c.size, why);
        if (!window) {
            std::fprintf(stderr, "frame_bench: %s\n", why.c_str());
            return 1;
        }
        screen front;
        std::vector<double> frames, presents;
        for (int i = -3; i < reps; ++i) {  // three frames to warm up
            v = apply(v, i % 2 ? move::held_down : move::held_up).v;
            const sampling sm = std::get<sampling>(make_sampling(v));
            int before = 0;
            {
                const std::lock_guard<std::mutex> hold(m);
                before = reported;
            }
            const auto t0 = clock_type::now();
            pictures.request(v, sm);
            {
                std::unique_lock<std::mutex> hold(m);
                cv.wait(hold, [&] { return reported > before; });
            }
            if (!pictures.take(front)) {
                std::fprintf(stderr, "frame_bench: no picture\n");
                return 1;
            }
            const auto t1 = clock_type::now();
            window->present(front);
            const auto t2 = clock_type::now();
            // Events are read as the explorer reads them, so that the window stays alive.
            SDL_Event e;
            while (window->sdl().PollEvent(&e)) {
            }
            if (i < 0) continue;
            frames.push_back(ms(t2 - t0));
            presents.push_back(ms(t2 - t1));
        }
        char label[16], size[16];
        std::snprintf(label, sizeof label, "%d/%d", c.inskin, c.outskin);
        std::snprintf(size, sizeof size, "%dx%d", c.size.width, c.size.height);
        std::printf("%-5d %-8s %-10s %9.2f %9.2f %9.2f %9.2f %12.2f\n", c.gr, label, size,
                    quantile(frames, 0), quantile(frames, 0.5), quantile(frames, 0.9),
                    quantile(frames, 1), quantile(presents, 0.5));
        const sdl_functions& f = window->sdl();
        window.reset();
        f.Quit();
    }
    return 0;
}
