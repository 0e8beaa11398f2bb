// The team's own cost, apart from any picture: making a team of threads (the caller's part:
// it makes one member, the members make the others), its first job (it ends once every
// member is made and has run it; members made earlier sleep until then and must be woken),
// both together (what a picture waits for at most), a further job (they spin between jobs)
// and ending it (waking and joining every thread). The jobs do nothing; means of many teams.
//
//   team_bench [--threads N] [--teams N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/team/walk_heap.hpp"
#include "core/team/workers.hpp"

int main(int argc, char** argv) {
    fourd::heap_for_walks();  // the heap as the program has it
    using clock_type = std::chrono::steady_clock;
    unsigned threads = 0;
    int teams = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--threads")) threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--teams")) teams = std::atoi(argv[i + 1]);
    }
    double make = 0, first = 0, next = 0, end = 0;
    unsigned size = 0;
    const auto ms = [](clock_type::time_point a, clock_type::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (int i = 0; i < teams; ++i) {
        const auto t0 = clock_type::now();
        std::optional<fourd::workers> team(std::in_place, threads);
        const auto t1 = clock_type::now();
        auto job = [](unsigned) {};
        team->run(job);
        const auto t2 = clock_type::now();
        team->run(job);
        const auto t3 = clock_type::now();
        size = team->size();
        team.reset();
        const auto t4 = clock_type::now();
        make += ms(t0, t1);
        first += ms(t1, t2);
        next += ms(t2, t3);
        end += ms(t3, t4);
    }
    std::printf("team of %u threads, means of %d teams, ms: make %.3f, first job %.3f, both %.3f, "
                "next job %.3f, end %.3f\n",
                size, teams, make / teams, first / teams, (make + first) / teams, next / teams,
                end / teams);
    return 0;
}
