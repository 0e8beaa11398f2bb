// The whole program on input nobody should type: every run ends with the outcome the
// program defines (a picture, or status 2 with one line naming the entry), never with a
// signal, a sanitizer report or a reader that waits for more.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "run_program.hpp"
#include "scratch_dir.hpp"
#include "texts.hpp"

namespace fourd {
namespace {

using testing::run_program;
using testing::run_result;
using testing::scratch_dir;

const std::string& dialog = testing::texts::dialog;
const auto& names = testing::texts::entry_names;

// A tiny picture: every voxel solid, two voxels per edge.
const std::array<std::string, 11> tiny = {"0", "0", "0", "0", "1", "1", "1", "1", "2", "1", "2"};

// The entries with entry i replaced (i < 0: none), separated by sep.
std::string entries_with(int i, const std::string& value, const std::string& sep = " ") {
    std::string s;
    for (int k = 0; k < 11; ++k) s += (k == i ? value : tiny[k]) + sep;
    return s;
}

class Hostile : public ::testing::Test {
protected:
    run_result run(const std::string& input) {
        return run_program(FOURD_PROGRAM, {"--png", dir / "bild.png"}, input);
    }

    // Refused: status 2, the whole dialog, one line naming the entry, no file left.
    void expect_refused(const run_result& r, int entry, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, dialog);
        EXPECT_EQ(r.err.rfind("4d: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("\"" + names[entry] + "\""), std::string::npos) << r.err;
        EXPECT_TRUE(dir.names().empty());
    }

    // Drawn: status 0, the whole dialog, nothing but the finished picture in the directory.
    void expect_picture(const run_result& r, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, dialog);
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), std::set<std::string>{"bild.png"});
        EXPECT_EQ(dir.read("bild.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
        std::filesystem::remove(dir / "bild.png");
    }

    scratch_dir dir;
};

TEST_F(Hostile, LetterAtEachPrompt) {
    for (int i = 0; i < 11; ++i) expect_refused(run(entries_with(i, "a")), i, names[i]);
}

TEST_F(Hostile, EndOfInputAtEachPrompt) {
    for (int i = 0; i < 11; ++i) {
        std::string input;
        for (int k = 0; k < i; ++k) input += tiny[k] + "\n";
        expect_refused(run(input), i, "after " + std::to_string(i) + " entries");
    }
    expect_refused(run(" \n\t\r\n"), 0, "white space only");
    testing::run_options no_input;
    no_input.close_stdin = true;
    expect_refused(run_program(FOURD_PROGRAM, {"--png", dir / "bild.png"}, "", no_input), 0,
                   "no standard input at all");
}

TEST_F(Hostile, OddForms) {
    struct odd {
        int at;             // the entry the form is typed at
        std::string value;
        int refused;        // the entry named in the refusal, or -1 for a picture
    };
    const odd cases[] = {
        {0, "inf", 0},    {0, "nan", 0},   {0, "0x10", 1}, {0, "1e39", 0},  {0, "1e-50", -1},
        {0, "2e15", 0},   {4, "2e15", 4},  {0, "-", 0},    {0, ".", 0},     {0, "+", 0},
        {0, "1,5", 1},    {5, "1.5", 6},   {5, "-", 5},    {3, "-1e39", 3}, {4, "1e-45", -1},
        {0, std::string("\0", 1), 0},      {2, std::string("1\0", 2), 3},
        // Resolutions: 65536 is 0 and refused; 65535 and -32768 draw nothing.
        {10, "65536", 10}, {10, "65535", -1}, {10, "-32768", -1}, {8, "-32768", -1},
        // Orientations: 4294967295 wraps to -1; 99999999999 saturates and leaves "99" for the
        // next entry, so the entries shift by one and the last value stays unread.
        {5, "4294967295", -1}, {7, "99999999999", -1}, {9, "99999999999", -1},
    };
    for (const odd& c : cases) {
        std::string what = names[c.at] + ": ";
        for (char ch : c.value) what += ch ? std::string(1, ch) : "\\0";
        const run_result r = run(entries_with(c.at, c.value));
        if (c.refused < 0)
            expect_picture(r, what);
        else
            expect_refused(r, c.refused, what);
    }
}

TEST_F(Hostile, LineEndsAndLongLines) {
    expect_picture(run(entries_with(-1, "", "\r\n")), "CR-LF");
    expect_picture(run(entries_with(-1, "", "\t\v\f")), "tab, vertical tab, form feed");
    const std::string digits(5'000'000, '9');
    expect_refused(run(digits + "\n" + entries_with(-1, "")), 0, "digits at x-Ecke");
    // %ld and %d take ten digits at a time: every later entry saturates, and a resolution
    // of -1 draws nothing; the rest of the line is never read.
    expect_picture(run(entries_with(5, digits)), "digits at x-Orientierung");
    expect_picture(run(entries_with(10, digits)), "digits at Aufloesung");
}

}  // namespace
}  // namespace fourd
