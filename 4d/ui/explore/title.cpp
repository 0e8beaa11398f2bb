#include "ui/explore/title.hpp"

#include <charconv>

#include "core/entry/dialog.hpp"
#include "core/view/real_chars.hpp"

namespace fourd {
namespace {

// The shortest digits that read back to the value in the view's precision.
std::string real(const view& v, double r) {
    char buf[64];
    const auto end = v.numbers == precision::fix13
                         ? real_to_chars(buf, buf + sizeof buf, static_cast<float>(r)).ptr
                         : real_to_chars(buf, buf + sizeof buf, r).ptr;
    return std::string(buf, end);
}

}  // namespace

std::string essentials_of(const view& v) {
    std::string s(name_of(v.axes.held()));
    s += " = " + real(v, v.e.fwecke) + ", Seite " + real(v, v.e.fseite) + ", Schwellwerte " +
         std::to_string(v.e.inskin) + "/" + std::to_string(v.e.outskin) + ", Aufloesung " +
         std::to_string(v.e.gr) + ", " + std::string(name_of(v.set));
    if (v.numbers == precision::ieee_double) s += ", double";
    return s;
}

std::string title_of(const view& v, const std::string& note) {
    std::string t(program_title);
    t += ": " + essentials_of(v);
    if (!note.empty()) t += " - " + (note.back() == '.' ? note.substr(0, note.size() - 1) : note);
    return t;
}

}  // namespace fourd
