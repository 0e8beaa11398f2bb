// Every file the program reads (--from, --to, --palette, a frame looked at again) is opened
// here: without waiting, and only then looked at, so that a pipe without a writer or a
// device never holds the program at the open or at the first read. What is looked at is
// what was opened, so nothing can be put in the file's place in between (/dev/stdin, too,
// is what standard input is). Only an ordinary file is read.
#pragma once

#include <string>
#include <variant>

namespace fourd {

// The descriptor of the ordinary file at path, open for reading (reads wait again), which
// the caller closes; or why it cannot be read, a German phrase for the end of a sentence.
std::variant<int, std::string> open_to_read(const std::string& path);

}  // namespace fourd
