// The program end to end: its dialog on standard output, its refusals on standard error,
// its options, and the picture file it writes.
#include <png.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "entry/dialog.hpp"
#include "entry/geometry.hpp"
#include "options.hpp"
#include "picture/palette.hpp"
#include "picture/traversal.hpp"
#include "run_program.hpp"
#include "typical.hpp"

namespace fourd {
namespace {

namespace fs = std::filesystem;
using testing::run_program;
using testing::run_result;

const std::string program = FOURD_PROGRAM;

// What the program writes to standard output when it is not a terminal: the title and all
// eleven prompts, whether or not their reads succeed.
const std::string dialog_text = [] {
    std::string t =
        "***** 4D-Mandelbrot-Menge *****\n\n"
        "Bitte bestimmen Sie die Berechnungsparameter:\n";
    for (const char* p : {"x-Ecke (-1.5 - 1.5)   : ", "y-Ecke (-1.5 - 1.5)   : ",
                          "z-Ecke (-1.5 - 1.5)   : ", "w-Ecke (-2.5 - 2.5)   : ",
                          "Seitenlaenge          : ", "\n", "x-Orientierung (-1/1) : ",
                          "y-Orientierung (-1/1) : ", "z-Orientierung (-1/1) : ", "\n",
                          "Innerer Schwellwert   : ", "Aeusserer Schwellwert : ", "\n",
                          "Aufloesung (50 - 350) : "})
        t += p;
    return t;
}();

const std::string bgi_error = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";

// The typical entries, as words to type and as the values read.
std::vector<std::string> typical_words(const std::string& gr) {
    return {"-1.5", "-1.5", "-1.5", "0", "3", "1", "1", "1", "20", "12", gr};
}

entries typical(std::int16_t gr) { return testing::typical_entries(gr); }

std::string join(const std::vector<std::string>& words, const std::string& sep,
                 const std::string& end = "\n") {
    std::string s;
    for (std::size_t i = 0; i < words.size(); ++i) s += (i ? sep : "") + words[i];
    return s + end;
}

auto key(const entries& e) {
    return std::tuple(e.fxecke, e.fyecke, e.fzecke, e.fwecke, e.fseite, e.orx, e.ory, e.orz,
                      e.inskin, e.outskin, e.gr);
}

std::string describe(const entries& e) {
    std::ostringstream os;
    os << e.fxecke << " " << e.fyecke << " " << e.fzecke << " " << e.fwecke << " " << e.fseite
       << " " << e.orx << " " << e.ory << " " << e.orz << " " << e.inskin << " " << e.outskin
       << " " << e.gr;
    return os.str();
}

// The eleven values a text holds, read the way the dialog reads them.
std::optional<entries> entries_in(const std::string& text) {
    std::istringstream in(text);
    reader r(*in.rdbuf());
    std::ostringstream prompts;
    const dialog_result d = run_dialog(r, prompts, false);
    if (d.failed >= 0) return std::nullopt;
    return d.values;
}

// A palette PNG as read back with libpng.
struct png_picture {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;  // one colour index per byte
    std::map<std::string, std::string> texts;
    std::vector<png_bytep> rows;
};

std::unique_ptr<png_picture> read_png(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    // Everything that must survive a longjmp exists before the setjmp.
    auto p = std::make_unique<png_picture>();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return nullptr;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    p->width = png_get_image_width(png, info);
    p->height = png_get_image_height(png, info);
    p->colour_type = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries)) p->palette.assign(plte, plte + entries);
    png_set_packing(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != p->width) longjmp(png_jmpbuf(png), 1);
    p->pixels.resize(static_cast<std::size_t>(p->width) * p->height);
    for (png_uint_32 y = 0; y < p->height; ++y) p->rows.push_back(&p->pixels[y * p->width]);
    png_read_image(png, p->rows.data());
    png_read_end(png, info);
    png_textp text = nullptr;
    const int texts = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < texts; ++i) p->texts[text[i].key] = std::string(text[i].text, text[i].text_length);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return p;
}

// The picture of the entries, drawn in this process.
std::unique_ptr<screen> reference_picture(const entries& e) {
    const geometry g = std::get<geometry>(make_geometry(e));
    auto s = std::make_unique<screen>();
    initgraph(*s);
    load_palette(*s);
    traverse(g, screen_origin(g.gr), e.inskin, e.outskin, *s);
    return s;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool one_line(const std::string& s) {
    return !s.empty() && s.back() == '\n' && std::count(s.begin(), s.end(), '\n') == 1;
}

std::string quoted(const char* entry) { return std::string("\"") + entry + "\""; }

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = ::testing::TempDir() + "4d-cli-XXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
    }
    void TearDown() override { fs::remove_all(dir); }

    run_result draw(const std::string& input, const fs::path& file,
                    const testing::run_options& o = {}) const {
        return run_program(program, {"--png", file.string()}, input, o);
    }

    fs::path dir;
};

struct dialog_case {
    const char* what;
    std::string input;
    std::optional<entries> read;  // a picture is drawn from these values
    const char* refused = nullptr;  // otherwise: the entry named in the refusal
};

entries with(entries e, void (*change)(entries&)) {
    change(e);
    return e;
}

TEST_F(Cli, Dialog) {
    const auto words = typical_words("4");
    auto typed = [&](int i, const std::string& w) {
        auto v = words;
        v[i] = w;
        return join(v, "\n");
    };
    const dialog_case cases[] = {
        {"one value per line", join(words, "\n"), typical(4)},
        {"all on one line", join(words, " "), typical(4)},
        {"CR-LF line ends", join(words, "\r\n", "\r\n"), typical(4)},
        {"tabs and blank lines", "\n\t" + join(words, "\t\n\n \t", "\t\n"), typical(4)},
        {"no line end after the last value", join(words, "\n", ""), typical(4)},
        {"more than eleven values", join(words, " ", " 7 x\n"), typical(4)},
        {"exponent forms", "-15e-1 -1.5E0 -.15e+1 .5 +3e0 +1 1 1 20 12 4\n",
         with(typical(4), [](entries& e) { e.fwecke = 0.5f; })},
        {"a signed zero", typed(3, "+0"), typical(4)},
        {"%ld wraps at 32 bits", typed(6, "4294967295"),
         with(typical(4), [](entries& e) { e.ory = -1; })},
        {"%d keeps 16 bits", join({"-1.5", "-1.5", "-1.5", "0", "3", "1", "1", "1", "65556",
                                   "12", "65540"}, "\n"),
         typical(4)},
        {"a letter at the first prompt", "x\n" + join(words, "\n"), {}, "x-Ecke"},
        {"a number followed by letters", typed(0, "1.5abc"), {}, "y-Ecke"},
        {"a decimal comma", typed(0, "-1,5"), {}, "y-Ecke"},
        {"a letter at an orientation", typed(7, "eins"), {}, "z-Orientierung"},
        {"no input at all", "", {}, "x-Ecke"},
        {"end of input before the last entry",
         join(std::vector<std::string>(words.begin(), words.end() - 1), "\n"), {}, "Aufloesung"},
        {"resolution 0", typed(10, "0"), {}, "Aufloesung"},
        {"resolution 65536, 0 in 16 bits", typed(10, "65536"), {}, "Aufloesung"},
        {"an infinite corner", typed(2, "1e39"), {}, "z-Ecke"},
        {"a corner of 2^50", typed(3, "1.2e15"), {}, "w-Ecke"},
        {"a side of -2^50", typed(4, "-1.2e15"), {}, "Seitenlaenge"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / ("case" + std::to_string(n++) + ".png");
        const run_result r = draw(c.input, file);
        EXPECT_EQ(r.out, dialog_text);
        if (c.read) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            const auto png = read_png(file);
            ASSERT_TRUE(png);
            const auto note = entries_in(png->texts["4d-Eingaben"]);
            ASSERT_TRUE(note) << png->texts["4d-Eingaben"];
            EXPECT_EQ(key(*note), key(*c.read)) << describe(*note);
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(one_line(r.err)) << r.err;
            EXPECT_NE(r.err.find(quoted(c.refused)), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// Typed input does not end: a read must never wait for more than the line holding its
// entry, and after a failed read the remaining prompts come without waiting at all.
TEST_F(Cli, NeverWaitsForInputItDoesNotUse) {
    testing::run_options typing;
    typing.keep_stdin_open = true;
    typing.deadline = std::chrono::seconds(30);  // a run that waits is killed
    const struct {
        const char* what;
        std::string line;
        int status;
    } cases[] = {
        {"a letter at the first prompt", "x\n", 2},
        {"a number followed by letters", "1.5abc\n", 2},
        {"all entries", join(typical_words("4"), " "), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const run_result r = draw(c.line, dir / "bild.png", typing);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, dialog_text);
    }
}

TEST_F(Cli, RefusalsSayWhy) {
    const run_result no_number = draw("x", dir / "a.png");
    const run_result ended = draw(join({"1", "2"}, "\n"), dir / "a.png");
    const run_result zero = draw(join(typical_words("0"), "\n"), dir / "a.png");
    // Three different reasons give three different lines.
    EXPECT_NE(no_number.err, ended.err);
    EXPECT_NE(ended.err, zero.err);
    EXPECT_NE(no_number.err, zero.err);
    EXPECT_EQ(ended.err.rfind("4d: ", 0), 0u) << ended.err;
}

struct option_case {
    std::vector<std::string> args;
    const char* named;  // what the first line of the complaint names
};

TEST_F(Cli, HelpAndVersion) {
    const std::string input = join(typical_words("4"), "\n");
    const run_result help = run_program(program, {"--help"}, input);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage_text);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Aufruf: 4d", 0), 0u);
    EXPECT_NE(help.out.find("--png DATEI"), std::string::npos);

    const run_result version = run_program(program, {"--version"}, input);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, version_text);
    EXPECT_EQ(version.out.rfind("4d ", 0), 0u);
    EXPECT_EQ(version.err, "");
}

TEST_F(Cli, BadOptionsAreRefusedBeforeTheDialog) {
    const option_case cases[] = {
        {{"--frob"}, "--frob"},
        {{"-h"}, "-h"},
        {{"bild.png"}, "bild.png"},
        {{"--help=1"}, "--help=1"},
        {{"--png"}, "--png"},
        {{"--help", "--png"}, "--png"},
        {{"--png="}, "--png"},
        {{"--threads", "0"}, "--threads"},
        {{"--threads=x"}, "--threads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args, " ", ""));
        const run_result r = run_program(program, c.args, join(typical_words("4"), "\n"));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(first.rfind("4d: ", 0), 0u) << r.err;
        EXPECT_NE(first.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.err, first + "\n\n" + usage_text);
    }
}

// Six bits to eight, rounded to nearest.
png_byte to8(int v) { return static_cast<png_byte>(std::lround(v * 255.0 / 63.0)); }

TEST_F(Cli, PictureFile) {
    struct picture_case {
        const char* what;
        std::string input;
        entries read;
    };
    entries odd = typical(40);
    odd.fxecke = -1.2345678f;  // needs nine digits to be read back the same
    odd.fyecke = -0.7f;
    odd.fzecke = -1.1f;
    odd.fwecke = 0.1f;
    odd.fseite = 2.7f;
    odd.ory = -1;
    odd.inskin = 25;
    odd.outskin = 9;
    const picture_case cases[] = {
        {"typical values", join(typical_words("100"), "\n"), typical(100)},
        {"values without exact binary form", "-1.2345678 -0.7 -1.1 0.1 2.7 1 -1 1 25 9 40\n", odd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "bild.png";
        const run_result r = draw(c.input, file);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto png = read_png(file);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, 640u);
        EXPECT_EQ(png->height, 480u);
        EXPECT_EQ(png->colour_type, PNG_COLOR_TYPE_PALETTE);

        const auto expected = reference_picture(c.read);
        ASSERT_EQ(png->palette.size(), 16u);
        for (int i = 0; i < palette_size; ++i) {
            const rgb v = expected->shown(i);
            EXPECT_EQ(png->palette[i].red, to8(v.r)) << "index " << i;
            EXPECT_EQ(png->palette[i].green, to8(v.g)) << "index " << i;
            EXPECT_EQ(png->palette[i].blue, to8(v.b)) << "index " << i;
        }
        EXPECT_EQ(png->palette[2].red, 255);  // 63 is full intensity
        EXPECT_EQ(png->palette[1].red, 170);  // 42 of 63
        ASSERT_EQ(png->pixels.size(), expected->pixels.size());
        EXPECT_TRUE(std::equal(png->pixels.begin(), png->pixels.end(), expected->pixels.begin()));
        EXPECT_GT(std::count_if(png->pixels.begin(), png->pixels.end(), [](auto p) { return p; }),
                  100);

        // The note holds the eleven values; typed in again they give the same picture.
        const std::string note = png->texts["4d-Eingaben"];
        const auto read = entries_in(note);
        ASSERT_TRUE(read) << note;
        EXPECT_EQ(key(*read), key(c.read)) << note;
        const fs::path again = dir / "wieder.png";
        ASSERT_EQ(draw(note + "\n", again).status, 0);
        const auto png2 = read_png(again);
        ASSERT_TRUE(png2);
        EXPECT_TRUE(png2->pixels == png->pixels);
    }
}

TEST_F(Cli, FileThatCannotBeCreated) {
    fs::create_directory(dir / "ordner");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct file_case {
        const char* what;
        fs::path file;
        const char* reason;
    };
    const file_case cases[] = {
        {"missing folder", dir / "fehlt" / "bild.png", "No such file or directory"},
        {"a directory", dir / "ordner", "Is a directory"},
        {"not an ordinary file", dir / "pipe", "keine gewoehnliche Datei"},
    };
    // A picture that would take minutes: the run must end before computing any of it.
    const std::string costly = "-1.5 -1.5 -1.5 0 3 1 1 1 32767 1 350\n";
    testing::run_options guard;
    guard.deadline = std::chrono::seconds(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const run_result r = draw(costly, c.file, guard);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, dialog_text + bgi_error);
        EXPECT_TRUE(one_line(r.err)) << r.err;
        EXPECT_NE(r.err.find(c.file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"ordner", "pipe"}));
    EXPECT_TRUE(fs::is_empty(dir / "ordner"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

TEST_F(Cli, ExistingFileSurvivesARefusedRun) {
    const fs::path file = dir / "bild.png";
    std::ofstream(file) << "alt";
    for (const std::string& input : {std::string("x\n"), join(typical_words("0"), "\n")}) {
        const run_result r = draw(input, file);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(contents(file), "alt");
        EXPECT_EQ(listing(dir), std::vector<std::string>{"bild.png"});
    }
}

TEST_F(Cli, FailedWriteKeepsTheOldFile) {
    const fs::path file = dir / "bild.png";
    std::ofstream(file) << "alt";
    testing::run_options small;
    small.file_size_limit = 1000;  // the typical picture needs about 4 KB
    const run_result r = draw(join(typical_words("100"), "\n"), file, small);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dialog_text);
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(contents(file), "alt");
    EXPECT_EQ(listing(dir), std::vector<std::string>{"bild.png"});
}

TEST_F(Cli, FinishedRunLeavesOnlyThePicture) {
    const fs::path file = dir / "bild.png";
    std::ofstream(file) << "alt";
    const run_result r = draw(join(typical_words("8"), "\n"), file);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(dir), std::vector<std::string>{"bild.png"});
    EXPECT_EQ(contents(file).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Created like any other file: readable by all unless the umask says otherwise.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(Cli, PictureThroughALinkReplacesItsTarget) {
    fs::create_directory(dir / "ziel");
    const fs::path target = dir / "ziel" / "bild.png";
    std::ofstream(target) << "alt";
    fs::create_symlink(target, dir / "link.png");
    const run_result r = draw(join(typical_words("8"), "\n"), dir / "link.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(contents(target).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(listing(dir / "ziel"), std::vector<std::string>{"bild.png"});
}

}  // namespace
}  // namespace fourd
