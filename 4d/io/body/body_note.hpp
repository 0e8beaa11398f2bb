// What the body's files say of the view (io/body/body_export.hpp).
#pragma once

#include <string>

namespace fourd {

// The view's text and the text of its entries.
struct body_note {
    std::string view, entries;
};

}  // namespace fourd
