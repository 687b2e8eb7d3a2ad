// Test inputs in the other line-end style: the program reads CR LF lines as LF ones, so a table
// of inputs written with LF is run a second time through with_crlf.
#pragma once

#include <string>
#include <string_view>

namespace refcif::test_support {

// `text` with a carriage return before every line feed.
inline std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace refcif::test_support
