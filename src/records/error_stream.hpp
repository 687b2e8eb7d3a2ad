// The error stream: report lines, and the one redrawn status line that a quiet run may show on
// a terminal. A report takes the place of the status line, so the two never share a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace refcif {

// Writes the text and a line feed in one write, over the status line when one is shown. A control
// byte of the text (of a name in a report) is shown as \xNN, so a line is always one line of
// plain text.
void write_error_line(std::string_view text);

// `text` with each control byte as \xNN, as write_error_line shows it: for a name on the status
// line.
std::string escape_control_bytes(std::string_view text);

// Draws the status line in place of the one shown before: a carriage return, the text, and an
// erase to the end of the line (blanks over the rest of the line before, on a terminal that
// takes no escape sequences). `columns` is the width of the text on the terminal; the caller
// fits it to the terminal. Until it is cleared, an interrupt clears it before the process ends.
void show_status_line(std::string_view text, std::size_t columns);
void clear_status_line();

}  // namespace refcif
