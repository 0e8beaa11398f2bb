// The font of the help overlay: DejaVu Sans Mono from Debian's fonts-dejavu-core (the
// project's scripts install it), looked for where the XDG base directories keep fonts:
// $XDG_DATA_HOME/fonts (~/.local/share/fonts), then each of $XDG_DATA_DIRS/fonts
// (/usr/local/share:/usr/share), in each first where Debian puts it, then anywhere below.
// DejaVu Sans, not monospaced, serves where the other is missing.
#pragma once

#include <optional>
#include <string>

namespace fourd {

std::optional<std::string> find_font();

}  // namespace fourd
