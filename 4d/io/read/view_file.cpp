#include "io/read/view_file.hpp"

#include <png.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "io/safe/open_to_read.hpp"
#include "io/safe/target.hpp"
#include "core/entry/dialog.hpp"
#include "core/geometry/geometry.hpp"
#include "core/entry/reader.hpp"

namespace fourd {
namespace {

constexpr png_uint_32 picture_side_max = 8192;
// Text and other cached chunks; more are skipped (ours has two).
constexpr png_uint_32 cached_chunks_max = 32;
// The longest row libpng can hand out within the side limit: 16-bit RGBA.
constexpr std::size_t row_max = std::size_t{picture_side_max} * 8;

// Where libpng's bytes come from: a file or a buffer. It notes how a read failed.
struct png_source {
    std::FILE* file = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, at = 0;
    bool ended = false;  // the bytes ended before the picture did
    int error = 0;       // reading the file failed with this errno
};

// libpng's own handlers would write to stderr: its text is kept here for the refusal.
struct png_failure {
    char text[200] = "";
    bool too_large = false;  // the header's size is beyond the limit
};

// A text chunk as found, in plain storage: what libpng may jump over has no destructor.
// Its text whole, as long as the chunk says: a NUL within it stays, for the refusal.
struct found_text {
    char text[picture_chunk_max + 1] = "";
    std::size_t length = 0;
    int count = 0;
    bool compressed = false;  // text holds a zlib stream
    bool damaged = false;     // the chunk's fields do not add up
};
struct png_findings {
    found_text view, entries;
};

void on_error(png_structp png, png_const_charp text) {
    auto* f = static_cast<png_failure*>(png_get_error_ptr(png));
    if (f && text) {
        std::strncpy(f->text, text, sizeof f->text - 1);
        f->text[sizeof f->text - 1] = '\0';
    }
    png_longjmp(png, 1);
}

// Warnings are not reported, except the one that says why the header is refused.
void on_warning(png_structp png, png_const_charp text) {
    auto* f = static_cast<png_failure*>(png_get_error_ptr(png));
    if (f && text && std::strstr(text, "exceeds user limit")) f->too_large = true;
}

void on_read(png_structp png, png_bytep out, std::size_t n) {
    auto* s = static_cast<png_source*>(png_get_io_ptr(png));
    std::size_t got = 0;
    if (s->file) {
        got = std::fread(out, 1, n, s->file);
        if (got < n && std::ferror(s->file)) s->error = errno ? errno : EIO;
    } else {
        got = std::min(n, s->size - s->at);
        if (got) std::memcpy(out, s->data + s->at, got);
        s->at += got;
    }
    if (got < n) {
        if (!s->error) s->ended = true;
        png_error(png, "Read Error");
    }
}

void keep(found_text& t, const char* text, std::size_t length, bool compressed) {
    ++t.count;
    t.length = std::min(length, picture_chunk_max);
    std::memcpy(t.text, text, t.length);
    t.text[t.length] = '\0';
    t.compressed = compressed;
}

// The text chunks, which libpng is to keep as they are: it would end a text at its first
// NUL and drop what follows.
constexpr png_byte text_chunks[] = "tEXt\0zTXt\0iTXt";
constexpr int text_chunk_kinds = 3;

// Skips the text up to its next NUL and that; false when there is none.
bool skip_field(std::string_view& rest) {
    const std::size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) return false;
    rest.remove_prefix(nul + 1);
    return true;
}

// A text chunk of this program's keys: tEXt keyword NUL text; zTXt keyword NUL method
// zlib-stream; iTXt keyword NUL flag method language NUL translated-keyword NUL text
// (a zlib stream when flagged).
void keep_text_chunk(png_findings& found, const png_unknown_chunk& chunk) {
    if (!chunk.data) return;
    std::string_view rest(reinterpret_cast<const char*>(chunk.data), chunk.size);
    const std::string_view key = rest.substr(0, rest.find('\0'));
    found_text* t = key == "4d-Ansicht" ? &found.view : key == "4d-Eingaben" ? &found.entries : nullptr;
    if (!t) return;
    const std::string_view kind(reinterpret_cast<const char*>(chunk.name), 4);
    bool fits = skip_field(rest), compressed = false;
    if (fits && kind == "zTXt") {
        compressed = true;
        fits = !rest.empty() && rest[0] == 0;  // the one method: zlib
        rest.remove_prefix(fits ? 1 : 0);
    } else if (fits && kind == "iTXt") {
        compressed = rest.size() >= 2 && rest[0] == 1;
        fits = rest.size() >= 2 && (rest[0] == 0 || compressed) && rest[1] == 0;
        if (fits) rest.remove_prefix(2);
        fits = fits && skip_field(rest) && skip_field(rest);  // language, translated keyword
    }
    keep(*t, rest.data(), rest.size(), compressed);
    t->damaged = t->damaged || !fits;
}

// Reads the whole picture, noting the chunks of this program. False when libpng gives up,
// with its text in failure. Everything that changes after setjmp lives outside; row holds
// row_max bytes.
bool read_picture(png_source& src, png_failure& failure, png_findings& found, png_byte* row) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, on_read);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, text_chunks, text_chunk_kinds);
    png_set_user_limits(png, picture_side_max, picture_side_max);
    png_set_chunk_cache_max(png, cached_chunks_max);
    png_set_chunk_malloc_max(png, picture_chunk_max);
    // libpng 1.6 reads on past a damaged ancillary chunk and past "benign" errors (an
    // oversized text among them); here they refuse the file.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > row_max) png_error(png, "row too long");
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, nullptr);
    png_read_end(png, info);
    png_unknown_chunkp kept = nullptr;
    const int chunks = png_get_unknown_chunks(png, info, &kept);
    for (int i = 0; i < chunks; ++i) keep_text_chunk(found, kept[i]);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

view_refusal why_unread(const png_source& src, const png_failure& f) {
    if (src.error) return {file_error_text(src.error)};
    if (src.ended) return {"das Bild ist unvollstaendig"};
    if (f.too_large)
        return {"das Bild ist groesser als " + std::to_string(picture_side_max) + " x " +
                std::to_string(picture_side_max) + " Punkte"};
    if (!f.text[0]) return {"nicht genug Speicher"};
    const std::string libpng = std::string(" (libpng: ") + f.text + ")";
    if (std::strstr(f.text, "too large")) return {"ein Block des Bildes ist zu gross" + libpng};
    return {"das Bild ist beschaedigt" + libpng};
}

std::string without_full_stop(std::string s) {
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// A chunk's text, inflated if need be; or why it cannot be read.
std::variant<std::string, view_refusal> text_in(const found_text& t) {
    if (t.damaged) return view_refusal{"das Bild ist beschaedigt (ein Textblock ist falsch aufgebaut)"};
    if (!t.compressed) return std::string(t.text, t.length);
    // One byte more than a text may have: a longer one is refused.
    std::string out(picture_chunk_max + 1, '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return view_refusal{"nicht genug Speicher"};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(t.text));  // only read
    z.avail_in = static_cast<uInt>(t.length);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int ended = inflate(&z, Z_FINISH);
    const std::string zlib = z.msg ? z.msg : "";
    out.resize(z.total_out);
    inflateEnd(&z);
    if (out.size() > picture_chunk_max) return view_refusal{"ein Block des Bildes ist zu gross"};
    if (ended == Z_STREAM_END) return out;
    return view_refusal{zlib.empty() ? "das Bild ist beschaedigt (ein Textblock ist unvollstaendig)"
                                     : "das Bild ist beschaedigt (zlib: " + zlib + ")"};
}

std::variant<view, view_refusal> view_in(const png_findings& found) {
    if (found.view.count > 1) return view_refusal{"das Bild enthaelt mehr als eine Ansicht"};
    if (found.view.count == 1) {
        const auto text = text_in(found.view);
        if (const auto* r = std::get_if<view_refusal>(&text)) return *r;
        auto read = view_of_text(std::get<std::string>(text));
        if (const auto* r = std::get_if<view_refusal>(&read))
            return view_refusal{"der Block 4d-Ansicht des Bildes ist ungueltig (" + r->reason + ")"};
        return read;
    }
    if (found.entries.count > 1) return view_refusal{"das Bild enthaelt mehr als eine Ansicht"};
    if (found.entries.count == 1) {
        const auto text = text_in(found.entries);
        if (const auto* r = std::get_if<view_refusal>(&text)) return *r;
        // The dialog's own reader, as if the values were typed.
        std::istringstream in(std::get<std::string>(text));
        reader r(*in.rdbuf());
        std::ostringstream prompts;
        const auto read = entries_of(run_dialog(r, prompts, false));
        if (const auto* no = std::get_if<refusal>(&read))
            return view_refusal{"der Block 4d-Eingaben des Bildes ist ungueltig (" +
                                without_full_stop(no->message) + ")"};
        view v;
        v.e = std::get<entries>(read);
        return v;
    }
    return view_refusal{"das Bild enthaelt keine Ansicht von 4d"};
}

std::variant<view, view_refusal> view_of_picture(png_source& src) {
    const auto failure = std::make_unique<png_failure>();
    const auto found = std::make_unique<png_findings>();
    std::vector<png_byte> row(row_max);
    if (!read_picture(src, *failure, *found, row.data())) return why_unread(src, *failure);
    return view_in(*found);
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::variant<view, view_refusal> view_of_png(const std::uint8_t* data, std::size_t size) {
    png_source src;
    src.data = data;
    src.size = size;
    return view_of_picture(src);
}

std::variant<view, view_refusal> view_from_file(const std::string& path) {
    const auto opened = open_to_read(path);
    if (const auto* why = std::get_if<std::string>(&opened)) return view_refusal{*why};
    const int fd = std::get<int>(opened);
    std::unique_ptr<std::FILE, file_closer> f(fdopen(fd, "rb"));
    if (!f) {
        const int err = errno;
        close(fd);
        return view_refusal{file_error_text(err)};
    }
    const int first = std::fgetc(f.get());
    if (first == EOF) {
        if (std::ferror(f.get())) return view_refusal{file_error_text(errno ? errno : EIO)};
        return view_refusal{"die Datei ist leer"};
    }
    // The PNG signature's first byte is no text; everything else is read as the text form.
    if (first == 0x89) {
        std::ungetc(first, f.get());
        png_source src;
        src.file = f.get();
        return view_of_picture(src);
    }
    std::string text(view_text_max + 1, '\0');
    text[0] = static_cast<char>(first);
    const std::size_t got = std::fread(&text[1], 1, view_text_max, f.get());
    if (std::ferror(f.get())) return view_refusal{file_error_text(errno ? errno : EIO)};
    text.resize(1 + got);
    return view_of_text(text);
}

}  // namespace fourd
