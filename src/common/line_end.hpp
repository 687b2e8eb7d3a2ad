// The line end of the records of the text units: a carriage return and a line feed, on every
// record of the .cif and .err files and of the console output but a prompt, which has none. The
// lines the program writes outside the units end in a line feed alone: the reports, warnings,
// progress and summary lines on the standard error, the -t table, and the text of -h and -V.
// Input records end at a line feed, a carriage return before it dropped (record_reader).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace refcif {

inline constexpr std::string_view LINE_END = "\r\n";

// Puts the line end at `out` and returns its size.
inline std::size_t put_line_end(char* out) {
  std::memcpy(out, LINE_END.data(), LINE_END.size());
  return LINE_END.size();
}

}  // namespace refcif
