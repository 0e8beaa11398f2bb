#include "classic/cover_map.hpp"

namespace fourd {
namespace {

constexpr std::uint64_t ones = ~std::uint64_t{0};

// floor(v / 64) and v - 64 floor(v / 64).
constexpr long word_of(long v) { return v >= 0 ? v / 64 : -((63 - v) / 64); }
constexpr int bit_of(long v) { return static_cast<int>(v - 64 * word_of(v)); }

}  // namespace

cover_map::cover_map(const projection& p) : p_(p), rows_(p.ray_rows()) {
    rows_of_.resize(static_cast<std::size_t>(rows_.size()));
    std::vector<int> lengths(rows_of_.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < rows_of_.size(); ++i) {
        const span s = p.ray_row(rows_.lo + static_cast<int>(i));
        rows_of_[i] = {total, s.lo, (s.size() + 63) / 64};
        lengths[i] = s.size();
        // Each row from a cache line of its own: the threads of a team paint and read
        // neighbouring rows at the same time.
        total += (static_cast<std::size_t>(rows_of_[i].words) + line_words - 1) / line_words * line_words;
    }
    owned_ = std::make_unique<std::atomic<std::uint64_t>[]>(total + line_words);
    const auto place = reinterpret_cast<std::uintptr_t>(owned_.get());
    bits_ = owned_.get() + (line_words - place / sizeof(std::uint64_t) % line_words) % line_words;
    for (std::size_t i = 0; i < rows_of_.size(); ++i)
        for (int q = 0; q < rows_of_[i].words; ++q) {
            // The bits past the row's end stand for rays off the canvas: painted.
            const int left = lengths[i] - 64 * q;
            bits_[rows_of_[i].at + static_cast<std::size_t>(q)].store(
                left >= 64 ? 0 : ones << left, std::memory_order_relaxed);
        }
}

void cover_map::open_pixels(int y, int z, int j0, int words, std::uint64_t* out) const {
    // The run's pixels lie on ray row w, pixel j0 on ray u.
    const ray first = projection::voxel_ray(j0, y, z);
    const row* r = row_of(first.w);
    if (!r || r->words == 0) {
        for (int i = 0; i < words; ++i) out[i] = 0;
        return;
    }
    const long at = static_cast<long>(first.u) - r->first_u;  // its bit in the row
    const long q = word_of(at);
    const int shift = bit_of(at);
    std::uint64_t lo = word(*r, q);
    for (int i = 0; i < words; ++i) {
        const std::uint64_t hi = word(*r, q + i + 1);
        out[i] = ~(shift ? lo >> shift | hi << (64 - shift) : lo);
        lo = hi;
    }
    // Past the run's end the rays are other runs'.
    const long past = static_cast<long>(p_.gr()) + 1 - j0;  // bits of the run from j0 on
    for (int i = 0; i < words; ++i) {
        const long left = past - 64L * i;
        if (left <= 0) {
            out[i] = 0;
        } else if (left < 64) {
            out[i] &= (std::uint64_t{1} << left) - 1;
        }
    }
    if (j0 == 0) out[0] &= ~std::uint64_t{1};
}

void cover_map::paint(int y, int z, int j0, int words, const std::uint64_t* painted) {
    const ray first = projection::voxel_ray(j0, y, z);
    const row* r = row_of(first.w);
    if (!r) return;
    const long at = static_cast<long>(first.u) - r->first_u;
    const long q = word_of(at);
    const int shift = bit_of(at);
    const auto put = [&](long k, std::uint64_t v) {
        if (v && k >= 0 && k < r->words) set(r->at + static_cast<std::size_t>(k), v);
    };
    for (int i = 0; i < words; ++i) {
        const std::uint64_t v = painted[i];
        if (!v) continue;
        put(q + i, v << shift);
        if (shift) put(q + i + 1, v >> (64 - shift));
    }
}

}  // namespace fourd
