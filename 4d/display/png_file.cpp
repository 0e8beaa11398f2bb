// The picture as a palette PNG. The file is written beside its final name and renamed
// over it only when complete, so that no partial picture is ever left under that name;
// when the run fails or is interrupted, the file beside it is removed.
#include <png.h>
#include <signal.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "display/display.hpp"
#include "display/interrupt.hpp"
#include "display/progress.hpp"

namespace fourd {
namespace {

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six bits to eight, rounded.
png_byte to8(int v) {
    if (v < 0) v = 0;
    if (v > 63) v = 63;
    return static_cast<png_byte>((v * 255 + 31) / 63);
}

// libpng's own handlers would write to stderr; the failure is reported once, by finish.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Writes the picture to an open stream; false with a reason on failure.
bool write_png(std::FILE* f, const screen& s, const picture_note& note, std::string& reason) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (!png) {
        reason = "libpng nicht verfuegbar";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        reason = "libpng nicht verfuegbar";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, screen_width, screen_height, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[palette_size];
    for (int i = 0; i < palette_size; ++i) {
        const rgb c = s.shown(i);
        plte[i] = {to8(c.r), to8(c.g), to8(c.b)};
    }
    png_set_PLTE(png, info, plte, palette_size);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("4d-Eingaben");
    text.text = const_cast<char*>(note.text.c_str());
    png_set_text(png, info, &text, 1);
    // Runs of one colour make the picture; run-length deflate without row filters packs
    // it nearly as tight as the default settings at a fifth of their time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    // Two pixels to a byte, the left one in the high half: libpng's own packing goes bit
    // by bit and took most of the time.
    png_byte row[screen_width / 2];
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* p = &s.pixels[static_cast<std::size_t>(y) * screen_width];
        for (int x = 0; x < screen_width / 2; ++x)
            row[x] = static_cast<png_byte>((p[2 * x] & 15) << 4 | (p[2 * x + 1] & 15));
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

class png_display final : public display {
public:
    png_display(std::string path, std::string temp, int fd, picture_note note)
        : path_(std::move(path)), temp_(std::move(temp)), fd_(fd), note_(std::move(note)) {}

    ~png_display() override {
        if (fd_ >= 0) close(fd_);
        if (!temp_.empty()) {
            unlink(temp_.c_str());
            remove_on_interrupt(nullptr);  // only now: an interruption in between still removes it
        }
    }

    bool slice_done(const screen&, int z, int gr) override {
        progress_.slice_done(z, gr);
        return true;
    }

    int finish(const screen& s) override {
        progress_.erase();
        std::FILE* f = fdopen(fd_, "wb");
        if (!f) return fail(std::strerror(errno));
        fd_ = -1;
        std::string reason;
        errno = 0;
        bool ok = write_png(f, s, note_, reason);
        if (ok && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) {
            ok = false;
            reason = std::strerror(errno);
        }
        if (std::fclose(f) != 0 && ok) {
            ok = false;
            reason = std::strerror(errno);
        }
        if (!ok) return fail(reason);
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) return fail(std::strerror(errno));
        remove_on_interrupt(nullptr);  // after the rename, so there is no moment it would be kept
        temp_.clear();
        return 0;
    }

private:
    int fail(const std::string& reason) {
        std::cerr << "4d: Das Bild konnte nicht nach " << path_ << " geschrieben werden: " << reason
                  << "\n";
        return 1;
    }

    std::string path_, temp_;
    int fd_;
    picture_note note_;
    progress_line progress_{STDERR_FILENO};  // on a terminal only; erased when it goes
};

}  // namespace

opened_display open_png(const std::string& given, const picture_note& note) {
    // A link is followed, so that the file it names is replaced and the link stays.
    std::string path = given;
    if (char* real = realpath(given.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // An existing file is only ever replaced whole, only where it may be written, and only
    // when it is an ordinary file: a device or a pipe is never replaced by a picture.
    struct stat st{};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {nullptr, given + ": " + std::strerror(EISDIR)};
        if (!S_ISREG(st.st_mode)) return {nullptr, given + ": keine gewoehnliche Datei"};
        if (access(path.c_str(), W_OK) != 0) return {nullptr, given + ": " + std::strerror(errno)};
    }
    // Beyond a file size limit a write is to fail (and be reported), not end the program.
    signal(SIGXFSZ, SIG_IGN);
    std::string temp = directory_of(path) + "/." + base_of(path) + ".XXXXXX";
    // The file and the handler's knowledge of it come into being together.
    sigset_t stop, before;
    sigemptyset(&stop);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    const int fd = mkstemp(temp.data());
    const int made = errno;
    if (fd >= 0) remove_on_interrupt(temp.c_str());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return {nullptr, given + ": " + std::strerror(made)};
    // mkstemp creates the file for its owner only; a picture gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return {std::make_unique<png_display>(path, std::move(temp), fd, note), {}};
}

}  // namespace fourd
