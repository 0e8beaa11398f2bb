// Interruption: SIGHUP, SIGINT and SIGTERM end the program at once, whichever thread they
// reach and however long the current slice still takes, with status 128 + the signal's
// number. A picture file that is still being written is removed first, so an interrupted
// run leaves nothing behind, and a progress line shown on the terminal is blanked.
#pragma once

#include <cstddef>

namespace fourd {

// Installs the handlers; before any display is opened, so that the window library keeps them.
void end_on_interrupt();

// Names the file the handler removes (null: none any more). The name is copied; one that
// is too long for a path is not taken.
void remove_on_interrupt(const char* path);

// Names the line the handler blanks: width characters at the start of the cursor's line
// on fd (width 0: none).
void erase_on_interrupt(int fd, std::size_t width);

}  // namespace fourd
