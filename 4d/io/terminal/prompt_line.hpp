// The dialog's prompts end without a line end: the last one, "Aufloesung (50 - 350) : ",
// may still hold its line on the terminal when the run has something to say. Whatever is
// written below it then starts a line of its own, once; this is where that is decided,
// for standard output (the explorer's p) and standard error (every message, the progress
// line) alike.
//
// After the dialog the last prompt holds its line, in standard output's bytes, unless the
// values were typed at the terminal that standard output is: they end with Enter, which
// the terminal echoes after the prompt. Values from a pipe or a file end no line. (Values
// typed ahead on one line leave it open too; that case is not told apart.) A write to
// standard error lands on that line only when standard output and standard error are
// both terminals; whatever is written below the prompt first ends the line for everything
// after it.
#pragma once

namespace fourd {

// The dialog is written: whether its last prompt now holds the line follows from which of
// the standard streams are terminals (isatty).
void note_dialog_written();
// The same with the answers given, for tests.
void note_dialog_written(bool in_terminal, bool out_terminal, bool err_terminal);

// Before writing to fd (standard output or standard error): "\n" when the last prompt
// still holds the line there, which from then on it no longer does; otherwise "". Safe
// from any thread: only one caller gets the line end.
const char* line_break_before(int fd);

}  // namespace fourd
