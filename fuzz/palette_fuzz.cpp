// Fuzzes the palettes of --palette (GIMP's .gpl): any bytes are read without harm and
// either refused, with a reason in printable characters, or taken as 2 to 256 colours,
// which the view's text form keeps and reads back to the same colours.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "io/read/gpl_palette.hpp"
#include "core/view/view.hpp"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fourd;
    const auto read = palette_of_gpl({reinterpret_cast<const char*>(data), size});
    if (const auto* no = std::get_if<std::string>(&read)) {
        require(!no->empty() && no->size() < 200);
        for (const char c : *no) require(c >= ' ' && c < 127);
        return 0;
    }
    const auto& colours = std::get<std::vector<rgb8>>(read);
    require(colours.size() >= 2 && colours.size() <= palette_colours_max);
    const auto again = palette_named(palette_name(colours));
    require(again && *again == colours);
    return 0;
}
