#include "picture/render.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "set/kernel_simd.hpp"

namespace fourd {
namespace {

// Voxels per piece of work: enough to keep the vectors full while the long orbits
// run, few enough to stay in the caches and to share a slice out evenly.
constexpr int piece_voxels = 4096;

struct member {
    kernel_scratch scratch;
    std::vector<std::int16_t> counts;
    std::vector<std::uint8_t> solid;
};

// The shading of one run (`shading` voxel by voxel, in closed form), plotting its
// pixels. Voxel j of the run (x = gr - j) gets a pixel exactly when voxel j - 1 is
// solid; its colour is 4 s(j) + 2 + s(j - 2) plus -1, or +1 when voxel j - 1 was
// plotted itself (s(j - 2)) and its count differs from inskin. Solid voxels are rare
// and come in clusters, so the run is scanned eight voxels at a time.
void shade_run(const std::int16_t* counts, int gr, int y, int z, origin o, std::int16_t inskin,
               std::int16_t outskin, std::vector<std::uint8_t>& solid, screen& s) {
    const int run = gr + 1;
    solid.resize(static_cast<std::size_t>(run) + 8);
    std::uint8_t* sol = solid.data();
    for (int j = 0; j < run; ++j) sol[j] = counts[j] >= outskin;
    std::memset(sol + run, 0, 8);
    for (int j0 = 0; j0 < run; j0 += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, sol + j0, 8);
        if (eight == 0) continue;
        for (int i = j0; i < j0 + 8; ++i) {
            const int j = i + 1;  // the voxel after solid voxel i
            if (!sol[i] || j >= run) continue;
            const bool before = i >= 1 && sol[i - 1];
            const int c = 4 * sol[j] + 1 + (before ? (counts[i] == inskin ? 1 : 3) : 0);
            const point16 p = project(gr - j, y, z, o);
            putpixel(s, p.x, p.y, c);
        }
    }
}

// Takes the next rows of the slice: large pieces first, small ones at the end, so
// that the team finishes the slice at nearly the same time.
bool take_rows(std::atomic<int>& next, int gr, int team, int most, int& y0, int& y1) {
    int y = next.load(std::memory_order_relaxed);
    int n = 0;
    do {
        if (y >= gr) return false;
        n = std::clamp((gr - y) / (2 * team), 1, most);
    } while (!next.compare_exchange_weak(y, y + n, std::memory_order_relaxed));
    y0 = y;
    y1 = y + n;
    return true;
}

}  // namespace

bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            workers& team, const slice_done& done) {
    const int gr = g.gr;
    if (gr <= 0) return true;
    const int run = gr + 1;

    // ar along a run and ai per row, by repeated addition as the walk has them.
    std::vector<fix13> ar(run), ai(gr);
    ar[0] = g.xecke;
    for (int j = 1; j < run; ++j) ar[j] = add(ar[j - 1], g.spaltex);
    ai[0] = g.yecke;
    for (int y = 1; y < gr; ++y) ai[y] = add(ai[y - 1], g.spaltey);

    // With inskin >= 1 no count reaches an outskin above it: nothing is ever plotted.
    const bool blank = inskin >= 1 && outskin > inskin;
    const int most_rows = std::max(1, piece_voxels / run);
    std::vector<member> members(team.size());

    fix13 br = g.zecke;
    for (int z = 0; z < gr; ++z) {
        if (!blank) {
            std::atomic<int> next{0};
            auto slice = [&](unsigned i) {
                member& me = members[i];
                int y0 = 0, y1 = 0;
                while (take_rows(next, gr, static_cast<int>(team.size()), most_rows, y0, y1)) {
                    me.counts.resize(static_cast<std::size_t>(run) * (y1 - y0));
                    kernel_counts({ar, std::span(ai).subspan(y0, y1 - y0), br, g.wecke, inskin},
                                  me.scratch, me.counts);
                    for (int y = y0; y < y1; ++y)
                        shade_run(me.counts.data() + static_cast<std::size_t>(run) * (y - y0),
                                  gr, y, z, o, inskin, outskin, me.solid, s);
                }
            };
            team.run(slice);
        }
        br = add(br, g.spaltez);
        if (done && !done(z)) return false;
    }
    return true;
}

bool render(const geometry& g, origin o, std::int16_t inskin, std::int16_t outskin, screen& s,
            unsigned threads, const slice_done& done) {
    workers team(threads);
    return render(g, o, inskin, outskin, s, team, done);
}

}  // namespace fourd
