// Reals to text and back as std::to_chars and std::from_chars do it (the shortest digits
// that read back to the value; the decimal or scientific form, whichever is shorter, the
// decimal one on a tie), for the view's text form, the title and the dialog's rounding.
// Where the standard library has them for floating point (libstdc++) they are used;
// where it has not (the libc++ of Debian's emscripten 3.1.6, which builds the web page),
// the portable versions below stand in, built on snprintf and strtod. Both are always
// compiled, so that a test compares them with the standard library's.
#pragma once

#include <charconv>

namespace fourd {

std::to_chars_result real_to_chars(char* first, char* last, float value);
std::to_chars_result real_to_chars(char* first, char* last, double value);
// The general format: optional '-', digits with an optional point and exponent, or inf,
// infinity, nan, nan(...). A value beyond the type's range, or a non-zero one that would
// round to zero, is result_out_of_range and leaves value as it was.
std::from_chars_result real_from_chars(const char* first, const char* last, float& value);
std::from_chars_result real_from_chars(const char* first, const char* last, double& value);

namespace portable {
std::to_chars_result to_chars(char* first, char* last, float value);
std::to_chars_result to_chars(char* first, char* last, double value);
std::from_chars_result from_chars(const char* first, const char* last, float& value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);
}  // namespace portable

}  // namespace fourd
