#include "io/images/rgb_gif.hpp"

#include <gif_lib.h>

#include <cerrno>
#include <cstdio>

#include "io/images/png_file.hpp"
#include "io/safe/replace_file.hpp"

namespace fourd {
namespace {

struct sink {
    std::FILE* f;
    int error = 0;
};

int write_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* s = static_cast<sink*>(gif->UserData);
    if (s->error || n < 0) return 0;
    errno = 0;
    const std::size_t put = std::fwrite(bytes, 1, static_cast<std::size_t>(n), s->f);
    if (put != static_cast<std::size_t>(n)) s->error = errno ? errno : EIO;
    return static_cast<int>(put);
}

}  // namespace

bool rgb_gif::failed(const std::string& reason) {
    failure_ = "Die Animation konnte nicht nach " + target_.given + " geschrieben werden: " +
               reason + ".";
    frames_.clear();
    return false;
}

bool rgb_gif::add(const rgb_picture& p) {
    if (!failure_.empty()) return false;
    if (frames_.empty()) {
        width_ = p.width;
        height_ = p.height;
    }
    const std::size_t n = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    std::vector<GifByteType> r(n), g(n), b(n);
    const int ch = p.channels();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* px = &p.bytes[i * static_cast<std::size_t>(ch)];
        const unsigned a = ch == 4 ? px[3] : 255u;
        r[i] = static_cast<GifByteType>((px[0] * a + 127) / 255);
        g[i] = static_cast<GifByteType>((px[1] * a + 127) / 255);
        b[i] = static_cast<GifByteType>((px[2] * a + 127) / 255);
    }
    frame f;
    f.indices.resize(n);
    GifColorType map[256] = {};
    int size = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), &size, r.data(),
                          g.data(), b.data(), f.indices.data(), map) != GIF_OK)
        return failed("giflib: die Farben lassen sich nicht waehlen");
    f.size = 256;
    f.colours.resize(3 * 256);
    for (int i = 0; i < 256; ++i) {
        f.colours[static_cast<std::size_t>(3 * i)] = map[i].Red;
        f.colours[static_cast<std::size_t>(3 * i + 1)] = map[i].Green;
        f.colours[static_cast<std::size_t>(3 * i + 2)] = map[i].Blue;
    }
    frames_.push_back(std::move(f));
    return true;
}

bool rgb_gif::finish() {
    if (!failure_.empty()) return false;
    if (frames_.empty()) return failed("es gibt kein Bild");
    const std::string reason = replace_file(target_, [&](std::FILE* file) -> std::string {
        sink s{file};
        int err = 0;
        GifFileType* gif = EGifOpen(&s, write_bytes, &err);
        if (!gif) return std::string("giflib: ") + GifErrorString(err);
        auto fail = [&](int code) {
            int ignored = 0;
            EGifCloseFile(gif, &ignored);
            return s.error ? file_error_text(s.error) : std::string("giflib: ") + GifErrorString(code);
        };
        EGifSetGifVersion(gif, true);
        if (EGifPutScreenDesc(gif, width_, height_, 8, 0, nullptr) != GIF_OK) return fail(gif->Error);
        const GifByteType loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
            EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
            return fail(gif->Error);
        for (frame& f : frames_) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_DO_NOT;
            gcb.DelayTime = delay_;
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType control[4];
            EGifGCBToExtension(&gcb, control);
            GifColorType colours[256];
            for (int i = 0; i < 256; ++i)
                colours[i] = {f.colours[static_cast<std::size_t>(3 * i)],
                              f.colours[static_cast<std::size_t>(3 * i + 1)],
                              f.colours[static_cast<std::size_t>(3 * i + 2)]};
            ColorMapObject* map = GifMakeMapObject(f.size, colours);
            if (!map) return fail(E_GIF_ERR_NOT_ENOUGH_MEM);
            const bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
                            EGifPutImageDesc(gif, 0, 0, width_, height_, false, map) == GIF_OK;
            GifFreeMapObject(map);
            if (!ok) return fail(gif->Error);
            for (int y = 0; y < height_; ++y)
                if (EGifPutLine(gif, &f.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)],
                                width_) != GIF_OK)
                    return fail(gif->Error);
        }
        if (EGifCloseFile(gif, &err) != GIF_OK)
            return s.error ? file_error_text(s.error) : std::string("giflib: ") + GifErrorString(err);
        return s.error ? file_error_text(s.error) : std::string();
    });
    frames_.clear();
    if (!reason.empty()) return failed(reason);
    return true;
}

}  // namespace fourd
