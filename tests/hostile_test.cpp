// The whole program on input nobody should type, and on files for --from nobody should
// have: every run ends with the outcome the program defines (a picture, or status 2 with
// one line naming the entry or the file), never with a signal, a sanitizer report or a
// reader that waits for more.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "png_reader.hpp"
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

// Files that hold no view --from could draw: each is refused before anything is drawn,
// with status 2 and one line naming the file and what is wrong, without a prompt.
TEST_F(Hostile, FilesWithoutAView) {
    namespace texts = testing::texts;
    using testing::png_chunk;
    using chunks = std::vector<png_chunk>;
    ASSERT_EQ(run_program(FOURD_PROGRAM, {"--png", dir / "bild.png"},
                          "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 24\n").status, 0);
    const std::string picture = dir.read("bild.png");
    std::filesystem::remove(dir / "bild.png");
    const chunks parts = testing::chunks_of(picture);
    ASSERT_EQ(parts.size(), 6u);  // IHDR PLTE tEXt tEXt IDAT IEND
    ASSERT_EQ(parts[3].data.substr(0, 11), std::string("4d-Ansicht\0", 11));
    // The picture with its chunks changed.
    auto changed = [&](const std::function<void(chunks&)>& change) {
        chunks c = parts;
        change(c);
        return testing::file_of(c);
    };
    auto with_size = [&](std::uint32_t width, std::uint32_t height) {
        return changed([=](chunks& c) {
            for (int i = 0; i < 4; ++i) {
                c[0].data[static_cast<std::size_t>(i)] = static_cast<char>(width >> (24 - 8 * i));
                c[0].data[static_cast<std::size_t>(4 + i)] = static_cast<char>(height >> (24 - 8 * i));
            }
        });
    };
    std::mt19937 random(77);
    std::string noise(1000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::size_t idat = 8;  // where the image data starts
    for (std::size_t i = 0; i < 4; ++i) idat += 12 + parts[i].data.size();

    const std::string view = texts::typical_view;
    const std::string with_nul =
        view.substr(0, view.find(" set=")) + std::string(1, '\0') + view.substr(view.find(" set="));
    const std::string nul_refused = "das Zeichen mit dem Code 0 gehoert nicht in eine Ansicht";
    const struct {
        const char* name;
        std::string content;  // the file (none for "fehlt", a folder for "ordner")
        std::string reason;
    } cases[] = {
        {"fehlt", "", texts::file_missing},
        {"ordner", "", texts::is_a_folder},
        {"leer", "", texts::file_empty},
        {"rauschen", "\x07" + noise, "das Zeichen mit dem Code 7 gehoert nicht in eine Ansicht"},
        {"rauschen.png", "\x89" + noise, texts::picture_damaged("Not a PNG file")},
        {"brief.txt", "Lieber Hans,\nanbei das Bild.\n",
         "\"Lieber\" ist kein Eintrag der Form Name=Wert"},
        {"farbe.txt", view + " farbe=rot\n", "unbekannter Eintrag \"farbe\""},
        {"lang.txt", view + std::string(5000, ' '), "die Ansicht ist laenger als 4096 Zeichen"},
        {"im-bild-abgeschnitten.png", picture.substr(0, idat + 8 + parts[4].data.size() / 2),
         texts::picture_cut},
        {"im-text-abgeschnitten.png", picture.substr(0, idat - 40), texts::picture_cut},
        {"ohne-ende.png", picture.substr(0, picture.size() - 12), texts::picture_cut},
        {"pruefsumme-text.png", changed([](chunks& c) { c[3].bad_crc = true; }),
         texts::picture_damaged("tEXt: CRC error")},
        {"pruefsumme-bild.png", changed([](chunks& c) { c[4].bad_crc = true; }),
         texts::picture_damaged("IDAT: CRC error")},
        {"grosser-text.png",
         changed([](chunks& c) {
             c.insert(c.begin() + 4, testing::text_chunk("Kommentar", std::string(9000, 'x')));
         }),
         texts::chunk_too_large("tEXt: chunk data is too large")},
        {"fremd.png",
         changed([](chunks& c) { c.erase(c.begin() + 2, c.begin() + 4); }), texts::no_view},
        {"kaputte-ansicht.png",
         changed([](chunks& c) { c[3] = testing::text_chunk("4d-Ansicht", "kaputt"); }),
         texts::bad_view_chunk("\"kaputt\" ist kein Eintrag der Form Name=Wert")},
        {"kaputte-eingaben.png",
         changed([](chunks& c) {
             c.erase(c.begin() + 3);
             c[2] = testing::text_chunk("4d-Eingaben", "1 2 x");
         }),
         texts::bad_entries_chunk("\"z-Ecke\" ist keine Zahl (Zeichen 'x')")},
        // A NUL within the text would otherwise end it there, the rest of the view unread:
        // in every kind of text chunk.
        {"nul-in-ansicht.png", changed([&](chunks& c) { c[3] = testing::text_chunk("4d-Ansicht", with_nul); }),
         texts::bad_view_chunk(nul_refused)},
        {"nul-in-gepackter-ansicht.png",
         changed([&](chunks& c) { c[3] = testing::zip_text_chunk("4d-Ansicht", with_nul); }),
         texts::bad_view_chunk(nul_refused)},
        {"nul-in-internationaler-ansicht.png",
         changed([&](chunks& c) { c[3] = testing::international_text_chunk("4d-Ansicht", with_nul, false); }),
         texts::bad_view_chunk(nul_refused)},
        {"nul-in-gepackter-internationaler-ansicht.png",
         changed([&](chunks& c) { c[3] = testing::international_text_chunk("4d-Ansicht", with_nul, true); }),
         texts::bad_view_chunk(nul_refused)},
        {"gepackt-kaputt.png",
         changed([&](chunks& c) { c[3] = {"zTXt", std::string("4d-Ansicht\0\0kaputt", 18)}; }),
         "das Bild ist beschaedigt (zlib: incorrect header check)"},
        {"gepackt-abgeschnitten.png",
         changed([&](chunks& c) {
             c[3] = testing::zip_text_chunk("4d-Ansicht", view);
             c[3].data.resize(c[3].data.size() - 10);
         }),
         "das Bild ist beschaedigt (ein Textblock ist unvollstaendig)"},
        {"gepackt-ohne-verfahren.png", changed([&](chunks& c) { c[3] = {"zTXt", std::string("4d-Ansicht\0", 11)}; }),
         "das Bild ist beschaedigt (ein Textblock ist falsch aufgebaut)"},
        {"gepackt-zu-lang.png",
         changed([&](chunks& c) { c[3] = testing::zip_text_chunk("4d-Ansicht", std::string(9000, ' ') + view); }),
         "ein Block des Bildes ist zu gross"},
        {"zwei-ansichten.png",
         changed([](chunks& c) { c.insert(c.begin() + 5, c[3]); }),
         "das Bild enthaelt mehr als eine Ansicht"},
        {"breit.png", with_size(100000, 100), texts::picture_too_large},
        {"hoch.png", with_size(100, 8193), texts::picture_too_large},
        {"riesig.png", with_size(0x7fffffff, 0x7fffffff), texts::picture_too_large},
    };
    std::filesystem::create_directory(dir / "ordner");
    for (const auto& c : cases)
        if (c.name != std::string("fehlt") && c.name != std::string("ordner"))
            dir.write(c.name, c.content);
    const std::set<std::string> before = dir.names();
    testing::run_options typing;
    typing.keep_stdin_open = true;  // nothing may be read from it
    typing.deadline = std::chrono::seconds(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / c.name;
        const run_result r = run_program(FOURD_PROGRAM, {"--from", file, "--png", dir / "neu.png"},
                                         "0 0 0 0 1 1 1 1 2 1 2\n", typing);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, texts::from_refused(file, c.reason));
        EXPECT_EQ(dir.names(), before);
    }
    // A view that is well formed but cannot be drawn: refused like typed entries, naming
    // the file.
    dir.write("null.txt", view.substr(0, view.find("gr=")) + "gr=0");
    const run_result r = run_program(FOURD_PROGRAM, {"--from", dir / "null.txt"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "4d: " + dir / "null.txt" + ": \"Aufloesung\" darf nicht 0 sein.\n");
}

// Files that are not ordinary files, for every option that reads one (--from, --to,
// --palette): a pipe without a writer, a device, standard input through /dev/stdin. Each is
// refused at once, with status 2 and the reason, instead of waiting for ever at the open or
// the first read.
TEST_F(Hostile, FilesThatAreNotOrdinaryFilesAreRefusedAtOnce) {
    namespace texts = testing::texts;
    dir.write("start.txt", texts::typical_view + "\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string files[] = {dir / "fifo", "/dev/null", "/dev/stdin"};
    testing::run_options waiting;
    waiting.keep_stdin_open = true;  // /dev/stdin: a pipe whose writer never ends it
    waiting.deadline = std::chrono::seconds(20);
    for (const std::string& file : files) {
        const struct {
            std::vector<std::string> args;
            std::string err;
        } runs[] = {
            {{"--from", file, "--png", dir / "neu.png"}, texts::from_refused(file, texts::not_ordinary)},
            {{"--from", dir / "start.txt", "--frames", "2", "--to", file, "--png", dir / "f-%d.png"},
             texts::from_refused(file, texts::not_ordinary)},
            {{"--palette", file, "--from", dir / "start.txt", "--png", dir / "neu.png"},
             "4d: Option --palette braucht eine GIMP-Palette (.gpl) mit 2 bis 256 Farben, nicht \"" + file +
                 "\": " + texts::not_ordinary + "." + texts::options_hint},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run.args[0] + " " + file);
            const run_result r = run_program(FOURD_PROGRAM, run.args, "", waiting);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, run.err);
            EXPECT_EQ(dir.names(), (std::set<std::string>{"fifo", "start.txt"}));
        }
    }
}

}  // namespace
}  // namespace fourd
