// Interruption: SIGHUP, SIGINT and SIGTERM end the program at once, whichever thread they
// reach and however long the current slice still takes, with status 128 + the signal's
// number. Every picture file still being written is removed first (an animation writes
// several at a time), so an interrupted run leaves no partial file behind, and a progress
// line shown on the terminal is blanked.
//
// The files are temporary files beside their final names, kept in a small fixed table the
// handler reads without locking. A file is made and entered in one step that the handler
// waits for: no interruption falls between the two, on any thread. Last, the handler writes
// a line prepared beforehand, if any (what an interrupted animation leaves, and the command
// that finishes it), replaced in the same kind of step.
#pragma once

#include <cstddef>
#include <string>

namespace fourd {

// Installs the handlers; before any display is opened, so that the window library keeps them.
void end_on_interrupt();

// How many temporary files may exist at once.
inline constexpr int temp_files_most = 32;

// A temporary file the handler removes, until it is released.
struct temp_file {
    int fd = -1;     // -1: none was made, errno says why (EMFILE: the table is full)
    int place = -1;  // in the table, for release_temp_file
};

// Makes the file with mkstemp(path), path ending in "XXXXXX" and holding the file's name
// afterwards, and enters it in the table.
temp_file make_temp_file(std::string& path);

// The handler no longer removes the file: it has been renamed or removed.
void release_temp_file(int place);

// The longest line the handler writes at the end; a longer one is cut there.
inline constexpr std::size_t interrupt_line_most = 8192;

// The line (with its newline) the handler writes to standard error once the files are
// removed; empty: none. For any thread at any time.
void say_on_interrupt(const std::string& line);

// Ends the program at once as a signal does, on any thread and without allocating: the
// progress line blanked, every temporary file removed, then line (with its newline)
// written to standard error instead of the prepared one, and the exit status given.
[[noreturn]] void end_now(const char* line, int status);

// Names the line the handler blanks: width characters at the start of the cursor's line
// on fd (width 0: none).
void erase_on_interrupt(int fd, std::size_t width);

}  // namespace fourd
