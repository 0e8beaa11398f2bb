#include "core/geometry/geometry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "typical.hpp"

namespace fourd {
namespace {

entries typical() { return testing::typical_entries(100); }

struct step_case {
    float seite;
    std::int32_t orx;
    std::int16_t gr;
    fix13 spaltex;
    std::int16_t orgx, orgy;
};

TEST(Geometry, StepsAndOrigin) {
    const step_case cases[] = {
        {3, 1, 100, 245, 220, 190},
        {3, 1, 50, 491, 270, 215},
        {3, -1, 100, -245, 220, 190},
        {3, 2, 100, 490, 220, 190},
        {3, 0, 100, 0, 220, 190},
        {3, 1, 101, 243, 219, 190},
        {3, 1, -5, -4915, 325, 243},
        {3, 1, 350, 70, -30, 65},
        {3, 1, 1, 24576, 319, 240},
        {0.0001f, 1, 100, 0, 220, 190},
        {3, 1, -32768, 0, -32448, 16624},  // 16-bit wrap of 320 + 32768
    };
    for (const auto& c : cases) {
        entries e = typical();
        e.fseite = c.seite;
        e.orx = c.orx;
        e.gr = c.gr;
        const auto made = make_geometry(e);
        ASSERT_TRUE(std::holds_alternative<geometry>(made)) << c.gr;
        const geometry& g = std::get<geometry>(made);
        EXPECT_EQ(g.spaltex, c.spaltex) << c.seite << " " << c.orx << " " << c.gr;
        const origin o = screen_origin(c.gr);
        EXPECT_EQ(o.orgx, c.orgx) << c.gr;
        EXPECT_EQ(o.orgy, c.orgy) << c.gr;
    }
}

TEST(Geometry, TypicalValues) {
    const geometry g = std::get<geometry>(make_geometry(typical()));
    EXPECT_EQ(g.xecke, -12288);
    EXPECT_EQ(g.yecke, -12288);
    EXPECT_EQ(g.zecke, -12288);
    EXPECT_EQ(g.wecke, 0);
    EXPECT_EQ(g.seite, 24576);
    EXPECT_EQ(g.spaltey, 245);
    EXPECT_EQ(g.spaltez, 245);
}

struct refusal_case {
    const char* what;
    void (*change)(entries&);
    int entry;
    const char* message;
};

TEST(Geometry, Refusals) {
    const refusal_case cases[] = {
        {"resolution 0", [](entries& e) { e.gr = 0; }, 10, "\"Aufloesung\" darf nicht 0 sein."},
        {"infinite corner", [](entries& e) { e.fyecke = std::numeric_limits<float>::infinity(); },
         1, "\"y-Ecke\" ist zu gross fuer die Festkommarechnung."},
        {"corner of 2^50", [](entries& e) { e.fwecke = -0x1p50f; }, 3,
         "\"w-Ecke\" ist zu gross fuer die Festkommarechnung."},
        {"side of 2^50", [](entries& e) { e.fseite = 0x1p50f; }, 4,
         "\"Seitenlaenge\" ist zu gross fuer die Festkommarechnung."},
    };
    for (const auto& c : cases) {
        entries e = typical();
        c.change(e);
        const auto made = make_geometry(e);
        ASSERT_TRUE(std::holds_alternative<refusal>(made)) << c.what;
        EXPECT_EQ(std::get<refusal>(made).entry, c.entry) << c.what;
        EXPECT_EQ(std::get<refusal>(made).message, c.message) << c.what;
    }
    // The largest corner that still has a form wraps instead of being refused.
    entries e = typical();
    e.fxecke = 0x1.fffffep49f;
    EXPECT_TRUE(std::holds_alternative<geometry>(make_geometry(e)));
}

TEST(Geometry, FailedReadsAreRefused) {
    dialog_result d;
    d.failed = 2;
    d.failure = read_status::no_number;
    d.stopped_at = 'a';
    EXPECT_EQ(std::get<refusal>(make_geometry(d)).message, "\"z-Ecke\" ist keine Zahl (Zeichen 'a').");
    d.stopped_at = ',';
    EXPECT_EQ(std::get<refusal>(make_geometry(d)).message,
              "\"z-Ecke\" ist keine Zahl (Zeichen ','; Dezimalzahlen werden mit Punkt geschrieben).");
    d.stopped_at = 0;
    EXPECT_EQ(std::get<refusal>(make_geometry(d)).message,
              "\"z-Ecke\" ist keine Zahl (Zeichen mit dem Code 0).");
    d.failed = 10;
    d.failure = read_status::end_of_input;
    EXPECT_EQ(std::get<refusal>(make_geometry(d)).message, "Die Eingabe endet vor \"Aufloesung\".");
}

// A refusal says what the entry before the failed one was read as: a typo there (a comma,
// a letter) is read as far as it goes and fails the next entry.
TEST(Geometry, AFailedReadSaysWhatTheEntryBeforeWasReadAs) {
    const struct {
        const char* typed;
        bool doubles;
        const char* said;  // empty: nothing to say
    } cases[] = {
        {"-1,5 -1,5 -1,5 0 3 1 1 1 20 12 100", false, "\"x-Ecke\" wurde als -1 gelesen."},
        {"-1.5 -1.2,5", false, "\"y-Ecke\" wurde als -1.2 gelesen."},  // the float's shortest form
        {"-1.5 1.00000001x", false, "\"y-Ecke\" wurde als 1 gelesen."},
        {"-1.5 1.00000001x", true, "\"y-Ecke\" wurde als 1.00000001 gelesen."},
        {"1 2", false, "\"y-Ecke\" wurde als 2 gelesen."},  // the input ends
        {"-1.5 -1.5 -1.5 0 3e1x", false, "\"Seitenlaenge\" wurde als 30 gelesen."},
        {"-1.5 -1.5 -1.5 0 3 4294967295x", false, "\"x-Orientierung\" wurde als -1 gelesen."},
        {"-1.5 -1.5 -1.5 0 3 1 1 -7 65556,12", false,
         "\"Innerer Schwellwert\" wurde als 20 gelesen."},
        {"-1.5 -1.5 -1.5 0 3 1 1 1 20 12,100", false,
         "\"Aeusserer Schwellwert\" wurde als 12 gelesen."},
        {"-1.5 -1.5 -1.5 0 3 1 1 -7 x", false, "\"z-Orientierung\" wurde als -7 gelesen."},
        {"x", false, ""},                                  // the first entry failed
        {"", false, ""},                                   // no input at all
        {"-1.5 -1.5 -1.5 0 3 1 1 1 20 12 100", false, ""},  // nothing failed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::istringstream in(c.typed);
        reader r(*in.rdbuf());
        std::ostringstream prompts;
        EXPECT_EQ(read_before_failure(run_dialog(r, prompts, false, c.doubles)), c.said);
    }
}

}  // namespace
}  // namespace fourd
