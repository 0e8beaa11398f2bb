// The program keeps the view with every picture and draws it again from there (--from):
// the settings on the command line make the picture and the chunk 4d-Ansicht says them; a
// picture drawn again from its file, or from the view as text, is the same picture; the
// command line overrides what the file says; older pictures still give their view.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/entry/dialog.hpp"
#include "core/geometry/geometry.hpp"
#include "classic/palette.hpp"
#include "classic/screen.hpp"
#include "classic/traversal.hpp"
#include "png_reader.hpp"
#include "run_program.hpp"
#include "scratch_dir.hpp"
#include "texts.hpp"
#include "core/view/view.hpp"
#include "core/view/view_text.hpp"
#include "views.hpp"

namespace fourd {
namespace {

using testing::parsed;

using testing::read_png;
using testing::run_program;
using testing::run_result;

const std::string program = FOURD_PROGRAM;

// Values that single and double precision read differently.
const std::string typed = "-1.3 -1.1 -1.5 0.1 2.7 1 1 1 20 12 24\n";

entries read_entries(const std::string& text, bool doubles) {
    std::istringstream in(text);
    reader r(*in.rdbuf());
    std::ostringstream prompts;
    const dialog_result d = run_dialog(r, prompts, false, doubles);
    EXPECT_EQ(d.failed, -1) << text;
    return d.values;
}

// The picture of the view, drawn in this process by the reference walk.
std::vector<std::uint8_t> reference_pixels(const view& v) {
    const auto made = make_sampling(v);
    if (!std::holds_alternative<sampling>(made)) {
        ADD_FAILURE() << std::get<refusal>(made).message;
        return {};
    }
    screen s;
    initgraph(s, v.size.width, v.size.height);
    load_palette(s);
    traverse(std::get<sampling>(made), s);
    return {s.pixels.begin(), s.pixels.end()};
}

class Views : public ::testing::Test {
protected:
    // Draws with --png FILE besides the arguments; the run must succeed.
    void draw(std::vector<std::string> args, const std::string& file,
              const std::string& input = typed) {
        const bool dialog = std::find(args.begin(), args.end(), "--from") == args.end();
        args.insert(args.end(), {"--png", dir / file});
        testing::run_options o;
        o.keep_stdin_open = !dialog;  // --from reads nothing from it: a read would wait
        o.deadline = std::chrono::seconds(30);
        const run_result r = run_program(program, args, input, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, dialog ? testing::texts::dialog : "");
    }

    // The picture file's view, read back.
    view view_in(const testing::png_picture& p) { return parsed(p.texts.at("4d-Ansicht")); }

    testing::scratch_dir dir;
};

TEST_F(Views, SettingsTravelWithThePicture) {
    std::vector<std::vector<std::uint8_t>> pictures;  // the different ones
    int n = 0;
    for (const char* set : {"minus", "plus", "both"})
        for (const char* axes : {"ar,ai,br", "bi,br,ar"})
            for (const char* numbers : {"fix13", "double"})
                for (const char* size : {"40x30", "97x61"}) {
                    const std::vector<std::string> settings = {"--set", set, "--axes", axes,
                                                               "--precision", numbers,
                                                               "--size", size};
                    SCOPED_TRACE(std::string(set) + " " + axes + " " + numbers + " " + size);
                    view expected;
                    expected.e = read_entries(typed, numbers == std::string("double"));
                    expected.set = *set_named(set);
                    expected.axes = *axes_named(axes);
                    expected.numbers = *precision_named(numbers);
                    expected.size = *canvas_named(size);

                    const std::string case_name = std::to_string(n++);
                    const std::string a = case_name + "a.png", b = case_name + "b.png";
                    draw(settings, a);
                    const auto first = read_png(dir / a);
                    ASSERT_TRUE(first);
                    EXPECT_EQ(first->width, static_cast<png_uint_32>(expected.size.width));
                    EXPECT_EQ(first->height, static_cast<png_uint_32>(expected.size.height));
                    EXPECT_EQ(first->texts.at("4d-Ansicht"), text_of(expected));
                    EXPECT_EQ(first->texts.at("4d-Eingaben"), entries_text(expected));
                    EXPECT_TRUE(first->pixels == reference_pixels(expected));
                    if (std::find(pictures.begin(), pictures.end(), first->pixels) ==
                        pictures.end())
                        pictures.push_back(first->pixels);

                    // Drawn again from the file alone: the same picture, the same chunks.
                    draw({"--from", dir / a}, b);
                    const auto again = read_png(dir / b);
                    ASSERT_TRUE(again);
                    EXPECT_EQ(again->width, first->width);
                    EXPECT_EQ(again->height, first->height);
                    EXPECT_TRUE(again->pixels == first->pixels);
                    EXPECT_EQ(again->texts, first->texts);
                }
    // The settings show in the pictures.
    EXPECT_GE(pictures.size(), 16u);
}

// What the help and the manual page say about --size: the drawing does not grow with the
// canvas; the cube covers 2 gr - 1 pixels in width and height, centred, so that at
// gr = min(W, H) / 2 - 1 it fills the canvas whole, and two more no longer fit. A cube of
// side 0 at the origin is solid in every voxel: its picture is the cube's outline.
TEST_F(Views, ResolutionThatFillsACanvas) {
    struct canvas_case {
        int width, height;
    };
    const canvas_case cases[] = {{640, 480}, {1920, 1080}, {300, 700}, {333, 221}, {64, 64}};
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const int fills = std::min(c.width, c.height) / 2 - 1;
        for (const int gr : {fills, fills + 2}) {
            SCOPED_TRACE(size + " gr " + std::to_string(gr));
            const std::string file = "cube-" + size + "-" + std::to_string(gr) + ".png";
            draw({"--size", size}, file, "0 0 0 0 0 1 1 1 2 1 " + std::to_string(gr) + "\n");
            const auto png = read_png(dir / file);
            ASSERT_TRUE(png);
            int left = c.width, right = -1, top = c.height, bottom = -1;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (png->pixels[static_cast<std::size_t>(y) * c.width + x] != 0) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            const int wide = right - left + 1, high = bottom - top + 1;
            if (gr == fills) {
                EXPECT_EQ(wide, 2 * gr - 1);
                EXPECT_EQ(high, 2 * gr - 1);
                // Centred: as far from the left as from the right, within a pixel.
                EXPECT_LE(std::abs(left - (c.width - 1 - right)), 2) << left << " " << right;
                EXPECT_LE(std::abs(top - (c.height - 1 - bottom)), 2) << top << " " << bottom;
            } else {
                EXPECT_LT(std::min(wide, high), 2 * gr - 1) << "the whole cube still fits";
            }
        }
    }
}

TEST_F(Views, FromAText) {
    const std::string text =
        "x=-1.3 y=-1.1 z=-1.5 w=0.1 seite=2.7 orx=1 ory=-1 orz=1 inskin=30 outskin=20 gr=24 "
        "set=both axes=ai,bi,br precision=double size=97x61";
    dir.write("ansicht.txt", text + "\n");
    draw({"--from", dir / "ansicht.txt"}, "c.png");
    const auto c = read_png(dir / "c.png");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texts.at("4d-Ansicht"), text);
    EXPECT_EQ(c->texts.at("4d-Eingaben"),
              "-1.3 -1.1000000000000001 -1.5 0.10000000000000001 2.7000000000000002 1 -1 1 30 "
              "20 24");
    EXPECT_TRUE(c->pixels == reference_pixels(parsed(text)));
    // The same view typed into the dialog gives the same file, byte for byte.
    draw({"--set", "both", "--axes", "ai,bi,br", "--precision", "double", "--size", "97x61"},
         "d.png", "-1.3 -1.1 -1.5 0.1 2.7 1 -1 1 30 20 24\n");
    EXPECT_EQ(dir.read("d.png"), dir.read("c.png"));
}

TEST_F(Views, TheCommandLineOverridesTheFile) {
    draw({}, "a.png");
    const auto a = read_png(dir / "a.png");
    ASSERT_TRUE(a);
    view expected = view_in(*a);
    expected.set = critical_set::both;
    expected.axes = *axes_named("br,ai,ar");
    expected.size = {97, 61};
    expected.numbers = precision::ieee_double;  // the singles stay as they are
    draw({"--from", dir / "a.png", "--set", "both", "--axes", "br,ai,ar", "--size", "97x61",
          "--precision", "double"},
         "b.png");
    const auto b = read_png(dir / "b.png");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->texts.at("4d-Ansicht"), text_of(expected));
    EXPECT_TRUE(b->pixels == reference_pixels(expected));

    // A double view in fixed point: each real as the dialog reads its text. 1 + 2^-24 lies
    // between two singles; its 17 digits lie above the middle and round up.
    const std::string text =
        "x=-1.3 y=-1.1 z=-1.5 w=0.1 seite=1.0000000596046448 orx=1 ory=1 orz=1 inskin=20 "
        "outskin=12 gr=24 precision=double";
    dir.write("doppelt.txt", text);
    draw({"--from", dir / "doppelt.txt", "--precision", "fix13"}, "c.png");
    const auto c = read_png(dir / "c.png");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texts.at("4d-Ansicht"),
              "x=-1.3 y=-1.1 z=-1.5 w=0.1 seite=1.0000001 orx=1 ory=1 orz=1 inskin=20 "
              "outskin=12 gr=24 set=minus axes=ar,ai,br precision=fix13 size=640x480");
    EXPECT_EQ(c->texts.at("4d-Eingaben"),
              "-1.29999995 -1.10000002 -1.5 0.100000001 1.00000012 1 1 1 20 12 24");
    EXPECT_TRUE(c->pixels == reference_pixels(view_in(*c)));

    // A file may be drawn over itself.
    draw({"--from", dir / "a.png", "--set", "plus"}, "a.png");
    const auto replaced = read_png(dir / "a.png");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(view_in(*replaced).set, critical_set::plus);
    EXPECT_EQ(view_in(*replaced).e, view_in(*a).e);
}

// A picture from before the view was kept has only the eleven entries: it gives them with
// the default settings.
TEST_F(Views, OlderPictures) {
    draw({}, "neu.png");
    std::vector<testing::png_chunk> chunks = testing::chunks_of(dir.read("neu.png"));
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                                [](const testing::png_chunk& c) {
                                    return c.data.rfind(std::string("4d-Ansicht\0", 11), 0) == 0;
                                }),
                 chunks.end());
    ASSERT_EQ(chunks.size(), 5u);
    dir.write("alt.png", testing::file_of(chunks));
    draw({"--from", dir / "alt.png"}, "wieder.png");
    EXPECT_EQ(dir.read("wieder.png"), dir.read("neu.png"));
    draw({"--from", dir / "alt.png", "--set", "plus"}, "plus.png");
    const auto plus = read_png(dir / "plus.png");
    ASSERT_TRUE(plus);
    EXPECT_EQ(view_in(*plus).set, critical_set::plus);
}

// A view in a compressed or international text chunk, as other programs may write it, is
// read as from the plain one.
TEST_F(Views, ViewsInTextChunksOfEveryKind) {
    draw({"--set", "both", "--size", "200x100"}, "neu.png");
    const std::vector<testing::png_chunk> chunks = testing::chunks_of(dir.read("neu.png"));
    ASSERT_EQ(chunks.size(), 6u);  // IHDR PLTE tEXt tEXt IDAT IEND
    const std::string key = "4d-Ansicht";
    ASSERT_EQ(chunks[3].data.rfind(key + std::string(1, '\0'), 0), 0u);
    const std::string text = chunks[3].data.substr(key.size() + 1);
    for (const testing::png_chunk& c :
         {testing::zip_text_chunk(key, text), testing::international_text_chunk(key, text, false),
          testing::international_text_chunk(key, text, true)}) {
        SCOPED_TRACE(c.type + (c.data[key.size() + 1] ? " compressed" : ""));
        auto changed = chunks;
        changed[3] = c;
        dir.write("anders.png", testing::file_of(changed));
        draw({"--from", dir / "anders.png"}, "wieder.png", "");
        EXPECT_EQ(dir.read("wieder.png"), dir.read("neu.png"));
    }
}

// Without the new options a picture file is what it was, with the view added after the
// entries: IHDR, PLTE, 4d-Eingaben, 4d-Ansicht, the image.
TEST_F(Views, ThePictureKeepsItsOldChunkFirst) {
    const struct {
        std::vector<std::string> args;
        std::string input, entries;
    } cases[] = {
        {{}, "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 24\n", "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 24"},
        // As the program has always written them ("%.9g").
        {{}, "-1.2345678 -0.7 -1.1 0.1 2.7 1 -1 1 25 9 40\n",
         "-1.23456776 -0.699999988 -1.10000002 0.100000001 2.70000005 1 -1 1 25 9 40"},
        {{"--precision", "double"}, "-1.2345678 -0.7 -1.1 0.1 2.7 1 -1 1 25 9 40\n",
         "-1.2345678 -0.69999999999999996 -1.1000000000000001 0.10000000000000001 "
         "2.7000000000000002 1 -1 1 25 9 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        draw(c.args, "bild.png", c.input);
        const auto chunks = testing::chunks_of(dir.read("bild.png"));
        std::vector<std::string> types;
        for (const auto& k : chunks) types.push_back(k.type);
        ASSERT_GE(types.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 4),
                  (std::vector<std::string>{"IHDR", "PLTE", "tEXt", "tEXt"}));
        EXPECT_EQ(types.back(), "IEND");
        EXPECT_EQ(chunks[2].data, std::string("4d-Eingaben\0", 12) + c.entries);
        EXPECT_EQ(chunks[3].data.substr(0, 11), std::string("4d-Ansicht\0", 11));
    }
    EXPECT_EQ(testing::chunks_of(dir.read("bild.png"))[3].data.substr(11),
              "x=-1.2345678 y=-0.7 z=-1.1 w=0.1 seite=2.7 orx=1 ory=-1 orz=1 inskin=25 "
              "outskin=9 gr=40 set=minus axes=ar,ai,br precision=double size=640x480");
}

}  // namespace
}  // namespace fourd
