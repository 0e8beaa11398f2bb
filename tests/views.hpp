// Views for tests: the typical one, and one read from its text form.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "typical.hpp"
#include "core/view/view.hpp"
#include "core/view/view_text.hpp"

namespace fourd::testing {

// The typical entries at resolution 100 with the default settings.
inline view typical_view() {
    view v;
    v.e = typical_entries(100);
    return v;
}

// The view of a text that must be one; a failure of the test otherwise.
inline view parsed(const std::string& text) {
    const auto r = view_of_text(text);
    if (const auto* no = std::get_if<view_refusal>(&r)) ADD_FAILURE() << text << ": " << no->reason;
    return std::holds_alternative<view>(r) ? std::get<view>(r) : view{};
}

// A view's text with some of its pairs replaced, e.g. {"w=0.5"}.
inline std::string text_with(const std::string& text, const std::vector<std::string>& pairs) {
    std::istringstream in(text);
    std::string out;
    for (std::string pair; in >> pair;) {
        for (const std::string& p : pairs)
            if (p.substr(0, p.find('=')) == pair.substr(0, pair.find('='))) pair = p;
        out += (out.empty() ? "" : " ") + pair;
    }
    return out;
}

}  // namespace fourd::testing
