// Views for tests: the typical one, and one read from its text form.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "typical.hpp"
#include "view/view.hpp"
#include "view/view_text.hpp"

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

}  // namespace fourd::testing
