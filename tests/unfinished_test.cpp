#include "animation/unfinished.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fourd {
namespace {

// Frames complete in any order: the count and the first one missing follow.
TEST(Unfinished, CountsTheCompleteFramesAndFindsTheFirstMissing) {
    const struct {
        int first, last;
        std::vector<int> completed;
        int done, first_missing;
    } cases[] = {
        {0, 11, {}, 0, 0},
        {0, 11, {1, 2, 3}, 3, 0},
        {0, 11, {0, 1, 3}, 3, 2},
        {0, 11, {3, 0, 2, 1}, 4, 4},                    // the gap closes later
        {0, 11, {2, 2, 0, 0, 1}, 3, 3},                 // twice counts once
        {4, 9, {4, 5, 9}, 3, 6},
        {4, 9, {3, 10, 4}, 1, 5},                       // outside the range: not counted
        {4, 9, {9, 8, 7, 6, 5, 4}, 6, 10},              // complete: past the last
        {0, 0, {0}, 1, 1},
    };
    for (const auto& c : cases) {
        unfinished_frames f(c.first, c.last);
        for (const int k : c.completed) f.completed(k);
        EXPECT_EQ(f.done(), c.done) << c.first << ":" << c.last;
        EXPECT_EQ(f.first_missing(), c.first_missing) << c.first << ":" << c.last;
    }
}

TEST(Unfinished, ShellWords) {
    const struct {
        const char* word;
        const char* shell;
    } cases[] = {
        {"frames/bild-%04d.png", "frames/bild-%04d.png"},
        {"w=-1.5:1.5", "w=-1.5:1.5"},
        {"--sweep", "--sweep"},
        {"mein bild-%d.png", "'mein bild-%d.png'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"a*b", "'a*b'"},
        {"", "''"},
        {"~/x", "'~/x'"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_word(c.word), c.shell) << c.word;
}

TEST(Unfinished, TheLineSaysHowManyAndTheCommandThatMakesTheRest) {
    const std::vector<std::string> plain = {"build/4d", "--frames", "240", "--sweep",
                                            "w=-1.5:1.5", "--png", "frames/bild-%04d.png"};
    unfinished_frames some(0, 239);
    for (const int k : {0, 1, 2, 4, 5}) some.completed(k);
    EXPECT_EQ(interrupted_line(plain, some, 0, 239, true),
              "4d: Unterbrochen: 5 von 240 Bildern sind fertig. Den Rest macht, mit denselben "
              "elf Werten: build/4d --frames 240 --sweep w=-1.5:1.5 --png frames/bild-%04d.png "
              "--frame-range 3:239\n");

    // A range of its own, in either form, gives way to the rest's; quoted where needed.
    const std::vector<std::string> ranged = {"4d", "--from", "start.png", "--frame-range", "240:479",
                                             "--frames", "2400", "--png", "mein film/b-%04d.png",
                                             "--frame-range=240:479"};
    unfinished_frames part(240, 479);
    for (const int k : {240, 241, 300}) part.completed(k);
    EXPECT_EQ(interrupted_line(ranged, part, 240, 479, false),
              "4d: Unterbrochen: 3 von 240 Bildern sind fertig. Den Rest macht: 4d --from "
              "start.png --frames 2400 --png 'mein film/b-%04d.png' --frame-range 242:479\n");

    // Nothing missing: nothing to say.
    unfinished_frames all(0, 1);
    all.completed(1);
    all.completed(0);
    EXPECT_EQ(interrupted_line(plain, all, 0, 1, true), "");
}

}  // namespace
}  // namespace fourd
