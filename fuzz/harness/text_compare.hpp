// Comparisons of text in loops of their own. The harness compares much text on every execution;
// the standard library's memcmp and memchr go through the sanitizer's interceptors and libFuzzer's
// comparison hook, which cost more than the comparison itself and teach the fuzzer the harness's
// strings rather than the program's.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif::fuzz {

inline bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool starts_with_text(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && same_text(text.substr(0, start.size()), start);
}

inline bool ends_with_text(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && same_text(text.substr(text.size() - end.size()), end);
}

inline bool contains_text(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (text[at] != part[0]) continue;
    std::size_t same = 1;
    while (same < part.size() && text[at + same] == part[same]) ++same;
    if (same == part.size()) return true;
  }
  return false;
}

}  // namespace refcif::fuzz
