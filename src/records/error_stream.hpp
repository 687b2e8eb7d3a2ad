// The error stream: report lines, and the one redrawn status line that a quiet run may show on
// a terminal. A report clears the status line first, so the two never share a line.
#pragma once

#include <string_view>

namespace refcif {

// Writes the text and a line feed.
void write_error_line(std::string_view text);

// Draws the status line in place of the one shown before (a carriage return, the text, and an
// erase to the end of the line).
void show_status_line(std::string_view text);
void clear_status_line();

}  // namespace refcif
