// The small byte rules every reader shares: blanks and tabs, digits, letters, and ASCII case
// (CIF reads its reserved words without regard to case). Bytes from 0x80 on are none of these.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

// Blanks and tabs separate fields; a line of them is blank.
constexpr bool is_blank_or_tab(int c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A control character of ASCII: below the blank but the tab, and DEL. The text decoder writes it
// as U+FFFD, the scan of an atom line finds a line with one not plain, the messages show it as
// \xNN. (The fuzz targets' CIF check keeps a rule of its own, to check this one.)
constexpr bool is_control_byte(int c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` begins with `lower_prefix` (written in lower case), case aside.
constexpr bool begins_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (ascii_lower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}
// Whether `text` ends with `lower_suffix` (written in lower case), case aside.
constexpr bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
  return text.size() >= lower_suffix.size() &&
         begins_with_ignoring_case(text.substr(text.size() - lower_suffix.size()), lower_suffix);
}

}  // namespace refcif
