// The view from a file, for --from: a picture this program wrote, or a text file in the
// view's text form (core/view/view_text.hpp). A picture keeps its view in the text chunk
// "4d-Ansicht"; older pictures only have "4d-Eingaben", the eleven entries as the dialog
// reads them, which give a view with the default settings.
//
// A file is a picture when its first byte is that of the PNG signature. Pictures are read
// with libpng within fixed limits, so that any bytes are safe: at most 8192 x 8192 pixels,
// every chunk but the image data at most a few kB, a few dozen text chunks; a damaged chunk
// (its CRC), one beyond the limits or a file that ends early is refused. The whole image is
// decoded, row after row into one row, so that a picture cut short is noticed. The text
// chunks of the view (tEXt, zTXt, iTXt) are read here, not by libpng, which ends a text at
// its first NUL: a NUL within the view is refused as in the text form; a compressed text
// may be as long as a chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "core/view/view.hpp"
#include "core/view/view_text.hpp"

namespace fourd {

// The largest chunk other than image data a picture may have, in bytes.
inline constexpr std::size_t picture_chunk_max = 8192;

// The view a picture holds, from its bytes.
std::variant<view, view_refusal> view_of_png(const std::uint8_t* data, std::size_t size);

// The view in the file at path (a picture or a text); the refusal says what is wrong with
// it, for "Aus der Datei ... kann keine Ansicht gelesen werden: <reason>."
std::variant<view, view_refusal> view_from_file(const std::string& path);

}  // namespace fourd
