// A run that wanted a window and has none. Whether a window can open is known before the
// dialog (ui/window/window.hpp: desktop_problem), so someone at a terminal is told at once
// that none will open and how to draw without one, instead of after eleven values. The run
// itself still asks its values and ends as the original program did: the graphics
// library's line on standard output, status 255. This is the one place that line and the
// reason are written.
#pragma once

#include <string>
#include <string_view>

namespace fourd {

// How to do without a window: for a picture, and for an animation.
inline constexpr std::string_view picture_hint = "Mit --png DATEI zeichnet 4d ohne Fenster in eine Datei.";
inline constexpr std::string_view frames_hint = "Mit --png MUSTER oder --gif DATEI macht 4d die Bilder ohne Fenster.";

// Before the dialog: on a terminal, says on standard error why no window can open (why:
// "Kein Fenster: ...") and the hint, once. Elsewhere nothing: the end says it.
void warn_no_window(const std::string& why, std::string_view hint);

// The end of a run without a window: "BGI Error: Graphics not initialized (use
// 'initgraph')" on standard output, why and the hint on standard error unless
// warn_no_window said them already. Returns the exit status, 255.
int end_without_window(const std::string& why, std::string_view hint);

}  // namespace fourd
