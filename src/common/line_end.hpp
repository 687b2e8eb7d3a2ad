// The line end of every output record, on files and on the console: a carriage return and a line
// feed. Input records end at a line feed, a carriage return before it dropped (record_reader).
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
