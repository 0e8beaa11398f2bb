// What the window's keys do to a view (ui/explore/moves.hpp), step by step and exactly, as
// the view's text form shows it; the title that names the view.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ui/explore/light.hpp"
#include "ui/explore/moves.hpp"
#include "ui/explore/title.hpp"
#include "texts.hpp"
#include "typical.hpp"
#include "core/view/view.hpp"
#include "core/view/view_text.hpp"
#include "views.hpp"

namespace fourd {
namespace {

using testing::parsed;
using testing::typical_view;

// The text form of the typical view with some of its pairs replaced, e.g. {"w=0.5"}.
std::string typical_with(const std::vector<std::string>& pairs) {
    return testing::text_with(testing::texts::typical_view, pairs);
}

struct move_case {
    const char* what;
    move m;
    stride s;
    std::vector<std::string> from;  // the typical view with these pairs
    std::vector<std::string> to;    // after the move
};

const move_case move_cases[] = {
    // The held coordinate: 1/64 of the side, Shift 1/512, Ctrl 1/8.
    {"Page Up", move::held_up, stride::normal, {}, {"w=0.046875"}},
    {"Page Down", move::held_down, stride::normal, {}, {"w=-0.046875"}},
    {"Shift Page Up", move::held_up, stride::fine, {}, {"w=0.005859375"}},
    {"Ctrl Page Down", move::held_down, stride::coarse, {}, {"w=-0.375"}},
    {"Page Up, negative side", move::held_up, stride::normal, {"seite=-3"}, {"seite=-3", "w=0.046875"}},
    // In fixed point the sum is rounded to single precision, as the dialog would read it.
    {"Page Up from 0.1", move::held_up, stride::normal, {"w=0.1"}, {"w=0.146875"}},
    // The cube: 1/8 of the side, Shift 1/64, the way the axis runs.
    {"Right", move::x_up, stride::normal, {}, {"x=-1.125"}},
    {"Left", move::x_down, stride::normal, {}, {"x=-1.875"}},
    {"Shift Right", move::x_up, stride::fine, {}, {"x=-1.453125"}},
    {"Up", move::y_up, stride::normal, {}, {"y=-1.125"}},
    {"Shift Down", move::y_down, stride::fine, {}, {"y=-1.546875"}},
    {"Home", move::z_up, stride::normal, {}, {"z=-1.125"}},
    {"End", move::z_down, stride::normal, {}, {"z=-1.875"}},
    {"Right, x reversed", move::x_up, stride::normal, {"orx=-1"}, {"orx=-1", "x=-1.875"}},
    {"Home, z doubled", move::z_up, stride::normal, {"orz=2"}, {"orz=2", "z=-1.125"}},
    // Zoom about the centre (0, 0, 0): the orientation decides where the centre is.
    {"+", move::zoom_in, stride::normal, {}, {"x=-0.75", "y=-0.75", "z=-0.75", "seite=1.5"}},
    {"-", move::zoom_out, stride::normal, {}, {"x=-3", "y=-3", "z=-3", "seite=6"}},
    {"+, y reversed", move::zoom_in, stride::normal, {"ory=-1", "y=1.5"},
     {"x=-0.75", "y=0.75", "ory=-1", "z=-0.75", "seite=1.5"}},
    // Orientation: the corner to the far end, the sign turned.
    {"x", move::flip_x, stride::normal, {}, {"x=1.5", "orx=-1"}},
    {"y, reversed", move::flip_y, stride::normal, {"ory=-1", "y=1.5"}, {"y=-1.5", "ory=1"}},
    {"z, doubled", move::flip_z, stride::normal, {"orz=2"}, {"z=4.5", "orz=-2"}},
    // Settings.
    {"m", move::next_set, stride::normal, {}, {"set=plus"}},
    {"m after plus", move::next_set, stride::normal, {"set=plus"}, {"set=both"}},
    {"m after both", move::next_set, stride::normal, {"set=both"}, {"set=minus"}},
    {"d", move::other_precision, stride::normal, {}, {"precision=double"}},
    {"d in double", move::other_precision, stride::normal, {"precision=double", "w=0.1"},
     {"w=0.1"}},
    // The axes keep the cube's centre (0, 0, 0, w) where it is in the four dimensions.
    {"a", move::next_axes, stride::normal, {"w=0.5"}, {"axes=ar,ai,bi", "z=-1", "w=0"}},
    {"a after br", move::next_axes, stride::normal, {"axes=ar,ai,bi", "z=-1"},
     {"axes=ar,br,bi", "z=-1"}},
    {"a after ai", move::next_axes, stride::normal, {"axes=ar,br,bi", "w=0.25"},
     {"axes=ai,br,bi", "x=-1.25", "w=0"}},
    {"a after ar", move::next_axes, stride::normal, {"axes=ai,br,bi"}, {"axes=ar,ai,br"}},
    {"a, x reversed", move::next_axes, stride::normal, {"orx=-1", "x=1.5", "w=0.5"},
     {"orx=-1", "x=1.5", "axes=ar,ai,bi", "z=-1", "w=0"}},
    // Thresholds by a tenth, at least 1, never below 1.
    {"i", move::inner_down, stride::normal, {}, {"inskin=18"}},
    {"I", move::inner_up, stride::normal, {}, {"inskin=22"}},
    {"o", move::outer_down, stride::normal, {}, {"outskin=11"}},
    {"O", move::outer_up, stride::normal, {}, {"outskin=13"}},
    {"I from 200", move::inner_up, stride::normal, {"inskin=200"}, {"inskin=220"}},
    {"i from 9", move::inner_down, stride::normal, {"inskin=9"}, {"inskin=8"}},
    {"O at the top", move::outer_up, stride::normal, {"outskin=32760"}, {"outskin=32767"}},
    // Resolution by 1.25, rounded, 2 ... 16383.
    {"[", move::coarser, stride::normal, {}, {"gr=80"}},
    {"]", move::finer, stride::normal, {}, {"gr=125"}},
    {"[ from 3", move::coarser, stride::normal, {"gr=3"}, {"gr=2"}},
    {"] from 2", move::finer, stride::normal, {"gr=2"}, {"gr=3"}},
    {"] from -7", move::finer, stride::normal, {"gr=-7"}, {"gr=2"}},
    {"] at the top", move::finer, stride::normal, {"gr=16000"}, {"gr=16383"}},
};

TEST(ExploreMoves, EachKeyAsTheHelpSays) {
    for (const move_case& c : move_cases) {
        SCOPED_TRACE(c.what);
        const outcome o = apply(parsed(typical_with(c.from)), c.m, c.s);
        EXPECT_TRUE(o.accepted) << o.note;
        EXPECT_EQ(text_of(o.v), typical_with(c.to));
        EXPECT_EQ(o.note, "");
    }
}

// A move that leaves the view as it is says so, and why where it can: a side of 0 makes
// every step of the cube and every zoom 0.
TEST(ExploreMoves, AMoveThatChangesNothingSaysSo) {
    struct still_case {
        const char* what;
        move m;
        stride s;
        std::vector<std::string> from;
        const char* note;
    };
    const still_case cases[] = {
        {"o from 1", move::outer_down, stride::normal, {"outskin=1"}, "Keine Aenderung."},
        {"i from -5", move::inner_down, stride::normal, {"inskin=-5"}, "Keine Aenderung."},
        {"[ from 2", move::coarser, stride::normal, {"gr=2"}, "Keine Aenderung."},
        {"] at the end", move::finer, stride::normal, {"gr=16383"}, "Keine Aenderung."},
        {"I at the end", move::inner_up, stride::normal, {"inskin=32767"}, "Keine Aenderung."},
        {"Page Up, side 0", move::held_up, stride::normal, {"seite=0"},
         "Keine Aenderung: die Seitenlaenge ist 0."},
        {"Ctrl Page Down, side 0", move::held_down, stride::coarse, {"seite=0"},
         "Keine Aenderung: die Seitenlaenge ist 0."},
        {"Right, side 0", move::x_up, stride::normal, {"seite=0"},
         "Keine Aenderung: die Seitenlaenge ist 0."},
        {"End, side 0, double", move::z_down, stride::fine, {"seite=0", "precision=double"},
         "Keine Aenderung: die Seitenlaenge ist 0."},
        {"+, side 0", move::zoom_in, stride::normal, {"seite=0"},
         "Keine Aenderung: die Seitenlaenge ist 0."},
        {"-, side 0", move::zoom_out, stride::normal, {"seite=0"},
         "Keine Aenderung: die Seitenlaenge ist 0."},
    };
    for (const still_case& c : cases) {
        SCOPED_TRACE(c.what);
        const view from = parsed(typical_with(c.from));
        const outcome o = apply(from, c.m, c.s);
        EXPECT_FALSE(o.accepted);
        EXPECT_EQ(o.v, from);
        EXPECT_EQ(o.note, c.note);
    }
    const view zero = parsed(typical_with({"seite=0"}));
    EXPECT_EQ(on_canvas(typical_view(), {640, 480}).note, "Keine Aenderung.");
    // Other settings still change such a view; the first picture says why the cube stays.
    EXPECT_TRUE(apply(zero, move::next_set).accepted);
    EXPECT_EQ(standstill(zero), "Die Seitenlaenge ist 0: Schritte und Zoom aendern die Ansicht nicht.");
    EXPECT_EQ(standstill(typical_view()), "");
}

TEST(ExploreMoves, FlippingTwiceAndZoomingInAndOutGoBack) {
    const view start = parsed(typical_with({"x=-1.25", "ory=-1", "y=0.5", "orz=2", "seite=2.5"}));
    for (const auto& [there, back] : {std::pair{move::flip_x, move::flip_x},
                                      std::pair{move::flip_y, move::flip_y},
                                      std::pair{move::flip_z, move::flip_z},
                                      std::pair{move::zoom_in, move::zoom_out},
                                      std::pair{move::x_up, move::x_down},
                                      std::pair{move::held_up, move::held_down}}) {
        const view away = apply(start, there).v;
        EXPECT_NE(away, start);
        EXPECT_EQ(apply(away, back).v, start) << text_of(away);
    }
    // Four times a: the axes and the corner as they were.
    view v = parsed(typical_with({"w=0.75", "x=-1"}));
    const view first = v;
    for (int i = 0; i < 4; ++i) v = apply(v, move::next_axes).v;
    EXPECT_EQ(v, first);
}

// The wheel zooms about the point under the pointer, the click centres on it: the point is
// (ar, ai, br, bi), taken along the view's axes.
TEST(ExploreMoves, AboutAPoint) {
    const view typical = typical_view();
    const std::array<double, 4> p = {0.75, 0.25, -0.5, 2};
    struct point_case {
        const char* what;
        outcome o;
        std::vector<std::string> to;
    };
    const view other_axes = parsed(typical_with({"axes=ai,br,bi", "orx=-1", "x=1.5"}));
    const point_case cases[] = {
        {"wheel up", zoom_about(typical, true, p), {"x=-0.375", "y=-0.625", "z=-1", "seite=1.5"}},
        {"wheel down", zoom_about(typical, false, p), {"x=-3.75", "y=-3.25", "z=-2.5", "seite=6"}},
        {"click", centre_on(typical, p), {"x=-0.75", "y=-1.25", "z=-2"}},
        {"click, other axes", centre_on(other_axes, p),
         {"axes=ai,br,bi", "orx=-1", "x=1.75", "y=-2", "z=0.5"}},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.o.accepted) << c.o.note;
        EXPECT_EQ(text_of(c.o.v), typical_with(c.to));
    }
    // The point keeps its place in the cube: at 3/4 of x, 7/12 of y, 1/3 of z.
    const view in = zoom_about(typical, true, p).v;
    EXPECT_DOUBLE_EQ((p[0] - in.e.fxecke) / in.e.fseite, (p[0] - typical.e.fxecke) / typical.e.fseite);
    EXPECT_DOUBLE_EQ((p[2] - in.e.fzecke) / in.e.fseite, (p[2] - typical.e.fzecke) / typical.e.fseite);
}

TEST(ExploreMoves, CanvasOfTheWindowWithinTheLimits) {
    const view v = typical_view();
    EXPECT_EQ(text_of(on_canvas(v, {1000, 700}).v), typical_with({"size=1000x700"}));
    EXPECT_EQ(text_of(on_canvas(v, {10, 9000}).v), typical_with({"size=16x8192"}));
}

// Zooming in, the fixed-point step becomes 0 at the eighth halving (3 * 8192 / 256 < 100):
// that view is drawn in double precision, and the outcome says so. Back to fixed point is
// then refused, and zooming on stays in double precision.
TEST(ExploreMoves, AZoomThatLeavesFixedPointSwitchesToDouble) {
    view v = typical_view();
    for (int i = 0; i < 7; ++i) {
        const outcome o = apply(v, move::zoom_in);
        ASSERT_TRUE(o.accepted);
        EXPECT_EQ(o.note, "");
        v = o.v;
    }
    EXPECT_EQ(v.numbers, precision::fix13);
    const outcome deep = apply(v, move::zoom_in);
    EXPECT_TRUE(deep.accepted);
    EXPECT_EQ(deep.v.numbers, precision::ieee_double);
    EXPECT_EQ(deep.v.e.fseite, 3.0 / 256);
    EXPECT_EQ(deep.note, "Die Schrittweite waere in Festkomma 0: weiter in doppelter Genauigkeit.");

    const outcome back = apply(deep.v, move::other_precision);
    EXPECT_FALSE(back.accepted);
    EXPECT_EQ(back.v, deep.v);
    EXPECT_EQ(back.note,
              "In Festkomma waere die Schrittweite 0; die Ansicht bleibt in doppelter Genauigkeit.");
    const outcome deeper = apply(deep.v, move::zoom_in);
    EXPECT_EQ(deeper.v.numbers, precision::ieee_double);
    EXPECT_EQ(deeper.note, "");

    // The same step 0 by a finer resolution; a view whose step was 0 already stays.
    const outcome finer = apply(parsed(typical_with({"seite=0.015"})), move::finer);
    EXPECT_EQ(finer.v.numbers, precision::ieee_double);
    const outcome still = apply(parsed(typical_with({"seite=0"})), move::held_up);
    EXPECT_EQ(still.v.numbers, precision::fix13);
}

TEST(ExploreMoves, AViewThatCannotBeComputedIsRefused) {
    struct refused_case {
        std::vector<std::string> from;
        move m;
        std::string note;
    };
    const refused_case cases[] = {
        // 2e15 * 8192 has no 64-bit form.
        {{"seite=1e+15"}, move::zoom_out,
         "\"Seitenlaenge\" ist zu gross fuer die Festkommarechnung. Die Ansicht bleibt."},
        {{"w=3e+38", "seite=3e+38"}, move::held_up,
         "\"w-Ecke\" ist zu gross fuer die Festkommarechnung. Die Ansicht bleibt."},
        {{"precision=double", "seite=1e+308"}, move::zoom_out,
         "\"Seitenlaenge\" ist zu gross fuer die Rechnung in doppelter Genauigkeit. Die Ansicht "
         "bleibt."},
    };
    for (const refused_case& c : cases) {
        const view from = parsed(typical_with(c.from));
        const outcome o = apply(from, c.m);
        EXPECT_FALSE(o.accepted) << text_of(o.v);
        EXPECT_EQ(o.v, from);
        EXPECT_EQ(o.note, c.note);
    }
}

// l and back: the lit picture brings the settings it had; everything else stays.
TEST(ExploreLight, LSwitchesBetweenClassicAndLitKeepingTheRest) {
    const view classic = parsed(typical_with({"w=0.25", "gr=150", "set=plus"}));
    lit_settings last;
    last.yaw = -30;
    last.pitch = 10.5;
    last.lens = 40;
    last.colour = colour_by::depth;
    const outcome on = switch_light(classic, last);
    ASSERT_TRUE(on.accepted);
    EXPECT_EQ(text_of(on.v), typical_with({"w=0.25", "gr=150", "set=plus"}) +
                                 " turn=-30,10.5 lens=40 colour=depth background=gradient");
    EXPECT_EQ(on.note, "Beleuchtet: die linke Maustaste dreht den Koerper.");
    const outcome off = switch_light(on.v, lit_settings{});
    ASSERT_TRUE(off.accepted);
    EXPECT_EQ(off.v, classic);
    EXPECT_EQ(off.note, "");
}

// A drag turns the camera: a quarter of a degree a point, the yaw wrapping about, the pitch
// stopping at the poles, hundredths kept.
TEST(ExploreLight, ADragTurnsTheCamera) {
    struct turn_case {
        double yaw, pitch, dx, dy;
        const char* turn;  // after the drag
    };
    const turn_case cases[] = {
        {45, 35.26, 0, 0, "45,35.26"},
        {45, 35.26, 4, -12, "46,32.26"},
        {0, 0, -1, 1, "-0.25,0.25"},
        {179.5, 0, 4, 0, "-179.5,0"},
        {-179.5, 0, -4, 0, "179.5,0"},
        {0, 80, 0, 100, "0,90"},
        {0, -80, 0, -100, "0,-90"},
        {10, 0, 0.013, 0.021, "10,0.01"},
        {10, 0, 1440, 0, "10,0"},
    };
    for (const turn_case& c : cases) {
        view v = parsed(typical_with({}));
        v.lit.emplace();
        v.lit->yaw = c.yaw;
        v.lit->pitch = c.pitch;
        const view t = turned(v, c.dx, c.dy);
        ASSERT_TRUE(t.lit);
        EXPECT_EQ(turn_name(*t.lit), c.turn) << c.yaw << "," << c.pitch << " by " << c.dx << "," << c.dy;
        view rest = t;
        rest.lit->yaw = c.yaw;
        rest.lit->pitch = c.pitch;
        EXPECT_EQ(rest, v) << "only the camera turns";
    }
    const view classic = parsed(typical_with({}));
    EXPECT_EQ(turned(classic, 10, 10), classic);
}

TEST(ExploreTitle, TheEssentialsOfTheView) {
    EXPECT_EQ(title_of(typical_view()),
              "4D-Mandelbrot-Menge: bi = 0, Seite 3, Schwellwerte 20/12, Aufloesung 100, minus");
    const view v = parsed(typical_with({"axes=ar,br,bi", "w=0.1", "seite=0.25", "inskin=200",
                                        "outskin=150", "gr=350", "set=both", "precision=double"}));
    EXPECT_EQ(title_of(v, "Das Bild steht in 4d-0001.png."),
              "4D-Mandelbrot-Menge: ai = 0.1, Seite 0.25, Schwellwerte 200/150, Aufloesung 350, "
              "both, double - Das Bild steht in 4d-0001.png");
}

}  // namespace
}  // namespace fourd
