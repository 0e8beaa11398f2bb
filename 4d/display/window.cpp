#include "display/display.hpp"

namespace fourd {

opened_display open_window() { return {nullptr, "kein Fenster verfuegbar"}; }

}  // namespace fourd
