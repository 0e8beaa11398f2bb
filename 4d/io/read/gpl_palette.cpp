#include "io/read/gpl_palette.hpp"

#include <charconv>

namespace fourd {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A whole number 0 ... 255 at the start of s, which then starts after it and its blanks.
bool channel(std::string_view& s, std::uint8_t& out) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data() || v > 255) return false;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    if (!s.empty() && !blank(s.front())) return false;
    s = trimmed(s);
    out = static_cast<std::uint8_t>(v);
    return true;
}

}  // namespace

std::variant<std::vector<rgb8>, std::string> palette_of_gpl(std::string_view text) {
    if (text.size() > palette_file_max)
        return "die Datei ist groesser als " + std::to_string(palette_file_max / 1024) + " KiB";
    if (trimmed(text).empty()) return std::string("die Datei ist leer");
    std::vector<rgb8> colours;
    std::size_t line_no = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++line_no;
        if (line_no == 1) {
            if (line != "GIMP Palette") return std::string("die erste Zeile ist nicht \"GIMP Palette\"");
            continue;
        }
        if (line.empty() || line.front() == '#' || line.rfind("Name:", 0) == 0 ||
            line.rfind("Columns:", 0) == 0)
            continue;
        std::string_view rest = line;
        rgb8 c;
        if (!channel(rest, c.r) || !channel(rest, c.g) || !channel(rest, c.b))
            return "Zeile " + std::to_string(line_no) +
                   " nennt keine Farbe aus drei Zahlen von 0 bis 255";
        if (colours.size() == palette_colours_max)
            return "sie hat mehr als " + std::to_string(palette_colours_max) + " Farben";
        colours.push_back(c);
    }
    if (colours.size() < 2) return std::string("sie hat weniger als 2 Farben");
    return colours;
}

}  // namespace fourd
