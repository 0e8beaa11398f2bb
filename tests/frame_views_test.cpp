// The views of an animation's frames: sweeps as the command line names them, every frame's
// entries along sweeps and between keyframes, rounded as the dialog takes typed values,
// the ends exactly the views' own; and keyframes whose settings disagree.
#include "animation/frame_views.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "typical.hpp"
#include "core/view/view_text.hpp"

namespace fourd {
namespace {

view typical_view(std::int16_t gr = 100) {
    view v;
    v.e = testing::typical_entries(gr);
    return v;
}

std::uint64_t bits_of(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(Sweeps, AsTheCommandLineNamesThem) {
    const struct {
        const char* text;
        swept entry;
        double from, to;
    } good[] = {
        {"x=-1.5:1.5", swept::x, -1.5, 1.5},
        {"y=0:1", swept::y, 0, 1},
        {"z=1:0", swept::z, 1, 0},
        {"w=.5:-15e-1", swept::w, 0.5, -1.5},  // as the dialog reads reals
        {"seite=+3:0.1", swept::seite, 3, 0.1},
        {"inskin=-32768:32767", swept::inskin, -32768, 32767},
        {"outskin=12:12", swept::outskin, 12, 12},
        {"gr=50:350", swept::gr, 50, 350},
        {"gr=32767.4:1", swept::gr, 32767.4, 1},  // rounds to 32767
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        const auto s = sweep_named(c.text);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->entry, c.entry);
        EXPECT_EQ(s->from, c.from);
        EXPECT_EQ(s->to, c.to);
        EXPECT_EQ(name_of(s->entry), std::string(c.text).substr(0, std::string(c.text).find('=')));
    }
    for (const char* bad : {"q=1:2", "X=1:2", "orx=1:2", "=1:2", "x", "x=", "x=1", "x=1:",
                            ":1", "x=:1", "x=1:2:3", "x=a:1", "x=1:2x", "x=1,5:2", "x= 1:2",
                            "x 1:2", "x=1e400:0", "x=inf:0", "x=nan:1", "x=0x1p3:1",
                            "gr=0:32767.6", "gr=-32769:0", "inskin=1:40000",
                            "outskin=-40000:0"}) {
        EXPECT_FALSE(sweep_named(bad).has_value()) << bad;
    }
}

TEST(FrameViews, SweepsMoveAnEntryEvenlyAsTheDialogTakesIt) {
    animation a;
    a.keys = {typical_view()};
    a.frames = 4;
    a.sweeps = {{swept::w, 0, 0.1}, {swept::gr, 50, 51}, {swept::inskin, -2, -1}};
    const std::int16_t gr[] = {50, 50, 51, 51};       // 50.33, 50.67 to the nearest
    const std::int16_t inskin[] = {-2, -2, -1, -1};   // -1.67 to -2, -1.33 to -1
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const view v = frame_view(a, k);
        // Computed in double, then rounded to single precision as fix13 reads reals.
        EXPECT_EQ(v.e.fwecke, static_cast<float>(0.1 * k / 3));
        EXPECT_EQ(v.e.gr, gr[k]);
        EXPECT_EQ(v.e.inskin, inskin[k]);
        // The rest stays as entered.
        EXPECT_EQ(v.e.fxecke, -1.5);
        EXPECT_EQ(v.e.outskin, 12);
    }
    // The last frame has what the dialog reads for "0.1".
    EXPECT_EQ(frame_view(a, 3).e.fwecke, 0.1f);
    // Halves go away from zero.
    a.frames = 3;
    EXPECT_EQ(frame_view(a, 1).e.gr, 51);      // 50.5
    EXPECT_EQ(frame_view(a, 1).e.inskin, -2);  // -1.5

    // In double precision the reals stay doubles.
    a.keys.front().numbers = precision::ieee_double;
    a.frames = 4;
    EXPECT_EQ(frame_view(a, 1).e.fwecke, 0.1 / 3);
    EXPECT_EQ(frame_view(a, 3).e.fwecke, 0.1);

    // One frame: the start of each sweep.
    a.frames = 1;
    EXPECT_EQ(frame_view(a, 0).e.fwecke, 0);
    EXPECT_EQ(frame_view(a, 0).e.gr, 50);
}

TEST(FrameViews, KeyframesEvenlyOverTheFrames) {
    view k0 = typical_view(40), k1 = k0, k2 = k0;
    k1.e.fwecke = 1;
    k1.e.orx = 3;
    k1.e.gr = 60;
    k2.e.fwecke = -0.5;
    k2.e.orx = -1;
    k2.e.gr = 41;
    animation a;
    a.keys = {k0, k1, k2};
    // Five frames over two legs: a key every second frame.
    a.frames = 5;
    const double w5[] = {0, 0.5, 1, 0.25, -0.5};
    const std::int32_t orx5[] = {1, 2, 3, 1, -1};
    const std::int16_t gr5[] = {40, 50, 60, 51, 41};  // 50.5 away from zero
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const view v = frame_view(a, k);
        EXPECT_EQ(v.e.fwecke, w5[k]);
        EXPECT_EQ(v.e.orx, orx5[k]);
        EXPECT_EQ(v.e.gr, gr5[k]);
    }
    // Four frames over two legs: the middle key falls between frames 1 and 2.
    a.frames = 4;
    const double w4[] = {0, static_cast<float>(2.0 / 3), static_cast<float>(1 - 1.5 / 3), -0.5};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frame_view(a, k).e.fwecke, w4[k]) << k;
    // The ends are the keys themselves, bit for bit (a sum would make 0 of -0).
    a.keys[0].e.fyecke = -0.0;
    a.keys[2].e.fzecke = -0.0;
    EXPECT_EQ(bits_of(frame_view(a, 0).e.fyecke), bits_of(-0.0));
    EXPECT_EQ(bits_of(frame_view(a, 3).e.fzecke), bits_of(-0.0));
    EXPECT_EQ(text_of(frame_view(a, 0)), text_of(a.keys[0]));
    EXPECT_EQ(text_of(frame_view(a, 3)), text_of(a.keys[2]));

    // More keys than frames: the first and the last key.
    a.frames = 2;
    a.keys.push_back(k0);
    EXPECT_EQ(frame_view(a, 1), k0);

    // A sweep wins over the keys.
    a.frames = 5;
    a.keys = {k0, k1};
    a.sweeps = {{swept::gr, 10, 14}};
    EXPECT_EQ(frame_view(a, 1).e.gr, 11);
    EXPECT_EQ(frame_view(a, 1).e.fwecke, 0.25);
}

TEST(FrameViews, RealsBeyondTheSinglesRange) {
    EXPECT_EQ(as_entered(FLT_MAX, precision::fix13), FLT_MAX);
    EXPECT_EQ(as_entered(0x1.fffffefffffffp127, precision::fix13), FLT_MAX);  // below the half
    EXPECT_EQ(as_entered(0x1.ffffffp127, precision::fix13), HUGE_VAL);
    EXPECT_EQ(as_entered(-1e300, precision::fix13), -HUGE_VAL);
    EXPECT_EQ(as_entered(1e300, precision::ieee_double), 1e300);
    EXPECT_EQ(as_entered(0.1, precision::fix13), 0.1f);
}

TEST(FrameViews, KeyframesMustAgreeInTheirSettings) {
    const view a = typical_view();
    view moved = a;
    moved.e.fwecke = 1;
    moved.e.gr = 7;
    EXPECT_FALSE(mismatch_of({a}).has_value());
    EXPECT_FALSE(mismatch_of({a, moved, a}).has_value());
    const struct {
        void (*change)(view&);
        const char *setting, *was, *is;
    } cases[] = {
        {[](view& v) { v.set = critical_set::plus; }, "set", "minus", "plus"},
        {[](view& v) { v.axes = *axes_named("bi,br,ar"); }, "axes", "ar,ai,br", "bi,br,ar"},
        {[](view& v) { v.numbers = precision::ieee_double; }, "precision", "fix13", "double"},
        {[](view& v) { v.size = {97, 61}; }, "size", "640x480", "97x61"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        view other = moved;
        c.change(other);
        const auto m = mismatch_of({a, moved, other});
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->key, 2u);
        EXPECT_EQ(m->setting, c.setting);
        EXPECT_EQ(m->was, c.was);
        EXPECT_EQ(m->is, c.is);
    }
}

}  // namespace
}  // namespace fourd
