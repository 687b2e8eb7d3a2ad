// The error stream: report lines, and the one redrawn status line that a quiet run may show on
// a terminal. A report takes the place of the status line, so the two never share a line.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

// Writes the text and a line feed in one write, over the status line when one is shown.
void write_error_line(std::string_view text);
// Room for the next line, of at most `count` bytes with its line feed, when lines are held (see
// below) and no status line is shown: the line is put there whole, line feed included, and held
// with hold_error_line, as write_error_line would hold it. nullptr otherwise, or for a longer
// line than is held: write_error_line then.
char* error_line_room(std::size_t count);
void hold_error_line(std::size_t count);

// Draws the status line in place of the one shown before: a carriage return, the text, and an
// erase to the end of the line (blanks over the rest of the line before, on a terminal that
// takes no escape sequences). `columns` is the width of the text on the terminal; the caller
// fits it to the terminal. Until it is cleared, an interrupt clears it before the process ends.
void show_status_line(std::string_view text, std::size_t columns);
void clear_status_line();

// While a run converts, its lines are held with the records of its files (held_records.hpp) when
// the error stream is a regular file, which no one reads as it grows; on a terminal or a pipe
// each is written at once. Holding ends with the run, after what is held is written.
void hold_error_lines_in_files();
void end_holding_error_lines();

}  // namespace refcif
