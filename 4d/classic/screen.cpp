#include "classic/screen.hpp"

#include <algorithm>
#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace fourd {
namespace {

// A plane this large has a mapping of its own; a smaller one comes from the heap.
// AddressSanitizer watches the heap only: there every plane comes from it.
#if defined(__linux__)
#if !defined(__SANITIZE_ADDRESS__)
constexpr std::size_t own_mapping = 64 * 1024;
#else
constexpr std::size_t own_mapping = SIZE_MAX;
#endif
#endif

}  // namespace

void* zeroed_bytes(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= own_mapping) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return p;
    }
#endif
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void free_zeroed(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
    if (bytes >= own_mapping) {
        munmap(p, bytes);
        return;
    }
#else
    (void)bytes;
#endif
    std::free(p);
}

void initgraph(screen& s) { initgraph(s, s.width, s.height); }

void initgraph(screen& s, int width, int height) {
    s.open = true;
    s.width = width;
    s.height = height;
    // A plane of another size is made new, zero as allocated and not written. One of this
    // size is cleared: it is not read to see whether it must be, since a page of a new plane
    // that is read while blank and drawn on later by a team makes every processor running
    // the team drop its address translations (the typical picture on 15 threads took 1.4
    // times as long).
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (s.pixels.size() != n) {
        s.pixels = pixel_plane(n);
    } else {
        std::fill(s.pixels.begin(), s.pixels.end(), std::uint8_t{0});
    }
    if (!s.depth.empty()) s.depth.assign(s.pixels.size(), -1);
    for (int i = 0; i < palette_size; ++i) s.palette[i] = static_cast<std::uint8_t>(i);
    s.colours = default_colours;
}

void setpalette(screen& s, int reg, int value) {
    if (!s.open || reg < 0 || reg >= palette_size || value < 0 || value >= palette_size) return;
    s.palette[reg] = static_cast<std::uint8_t>(value);
}

bool setrgbpalette(screen& s, int c, int r, int g, int b) {
    if (!s.open) return false;
    if (c >= 0 && c < palette_size) s.colours[c] = {r, g, b};
    return true;
}

}  // namespace fourd
