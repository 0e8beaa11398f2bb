// An animated GIF read back with giflib: its size, global colour table, whether it loops,
// and each frame as a viewer shows it: drawn over the frames before it (every frame the
// program writes leaves the one before in place), one colour index per pixel, with its
// delay in hundredths of a second.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fourd::testing {

struct gif_frame {
    std::vector<std::uint8_t> pixels;  // colour indices, row by row, the whole canvas
    int delay = -1;                    // -1: no graphics control block
    int disposal = -1;
    int left = 0, top = 0, width = 0, height = 0;  // the rectangle the frame stores
};

struct gif_animation {
    int width = 0, height = 0;
    std::vector<std::uint32_t> colours;  // the global table as 0xRRGGBB
    bool loops = false;                  // NETSCAPE2.0, looping for ever
    std::vector<gif_frame> frames;
};

// Null when giflib cannot read the file or a frame lies outside the canvas or has a colour
// table of its own.
inline std::unique_ptr<gif_animation> read_gif(const std::string& path) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return nullptr;
    auto a = std::make_unique<gif_animation>();
    const bool read = DGifSlurp(gif) == GIF_OK && gif->SColorMap;
    if (read) {
        a->width = gif->SWidth;
        a->height = gif->SHeight;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType c = gif->SColorMap->Colors[i];
            a->colours.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
        }
    }
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(a->width) * static_cast<std::size_t>(a->height),
                                     static_cast<std::uint8_t>(read ? gif->SBackGroundColor : 0));
    bool fine = read;
    for (int i = 0; fine && i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            // giflib keeps the application extension with the image after it.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0" &&
                e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
                a->loops = sub.Function == CONTINUE_EXT_FUNC_CODE && sub.ByteCount == 3 &&
                           sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
            }
        }
        gif_frame f;
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            f.delay = gcb.DelayTime;
            f.disposal = gcb.DisposalMode;
        }
        f.left = d.Left;
        f.top = d.Top;
        f.width = d.Width;
        f.height = d.Height;
        fine = !d.ColorMap && d.Left + d.Width <= a->width && d.Top + d.Height <= a->height;
        for (int y = 0; fine && y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                canvas[static_cast<std::size_t>(d.Top + y) * static_cast<std::size_t>(a->width) +
                       static_cast<std::size_t>(d.Left + x)] =
                    image.RasterBits[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.Width) +
                                     static_cast<std::size_t>(x)];
        f.pixels = canvas;
        a->frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &err);
    if (!fine) return nullptr;
    return a;
}

}  // namespace fourd::testing
