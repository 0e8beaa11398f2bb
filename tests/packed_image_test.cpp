// The image data packed in pieces (io/images/packed_image.hpp), for every zlib memory setting
// the writers use and the extremes zlib allows, on no team and on teams that take pieces
// unevenly: zlib inflates it to the filtered rows, one after the other, and the stream is
// the same on every team. Heights from one row to more rows than pieces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "io/images/packed_image.hpp"
#include "core/team/workers.hpp"

namespace fourd {
namespace {

struct packing_case {
    int height;
    std::size_t row_bytes;
    zlib_memory memory;
};

class PackedImage : public ::testing::TestWithParam<packing_case> {};

TEST_P(PackedImage, InflatesToTheRowsOnAnyTeam) {
    const packing_case c = GetParam();
    // Rows of runs and noise, each behind a filter byte of its own.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(c.height) * (c.row_bytes + 1));
    std::mt19937 random(static_cast<unsigned>(c.height * 131 + c.row_bytes));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i % (c.row_bytes + 1) == 0 ? i % 5 : random() % 7 < 5 ? 9 : random());
    const filtered_rows copy = [&](int y0, int y1, std::uint8_t* out) {
        std::copy(rows.begin() + static_cast<std::ptrdiff_t>(y0 * (c.row_bytes + 1)),
                  rows.begin() + static_cast<std::ptrdiff_t>(y1 * (c.row_bytes + 1)), out);
    };
    const std::vector<std::uint8_t> alone = packed_image(c.height, c.row_bytes, copy, nullptr, c.memory);
    ASSERT_FALSE(alone.empty()) << "zlib failed";
    std::vector<std::uint8_t> back(rows.size() + 1);
    uLongf size = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(back.data(), &size, alone.data(), static_cast<uLong>(alone.size())), Z_OK);
    back.resize(size);
    EXPECT_TRUE(back == rows) << "the rows differ";
    for (const unsigned n : {2u, 7u}) {
        workers team(n);
        EXPECT_TRUE(packed_image(c.height, c.row_bytes, copy, &team, c.memory) == alone) << n << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PackedImage,
    ::testing::Values(packing_case{480, 320, {15, 6}}, packing_case{1, 1, {15, 6}},
                      packing_case{7, 5000, {15, 8}}, packing_case{97, 17, {15, 8}},
                      packing_case{31, 300, {9, 1}}, packing_case{61, 2000, {15, 9}}));

}  // namespace
}  // namespace fourd
