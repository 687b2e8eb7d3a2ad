// Comparing ASCII words without regard to case, as CIF reads its reserved words.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` begins with `lower_prefix` (written in lower case), case aside.
constexpr bool begins_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (ascii_lower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace refcif
