#include "symmetry/space_group_line.hpp"

#include <algorithm>
#include <cstdint>

#include "common/ascii_classes.hpp"

namespace refcif {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank_or_tab(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank_or_tab(text.back())) text.remove_suffix(1);
  return text;
}

// "14", "No. 14", "No.14", "no 14": the group number, else 0.
int group_number(std::string_view text) {
  if (begins_with_ignoring_case(text, "no")) {
    text.remove_prefix(2);
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    text = trim(text);
  }
  if (text.empty() || text.size() > 3) return 0;
  int number = 0;
  for (char c : text) {
    if (!is_digit(c)) return 0;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 230 ? number : 0;
}

}  // namespace

SpaceGroupLine read_space_group_line(std::string_view line) {
  line = trim(line);
  SpaceGroupLine read;
  std::string_view symbol = line;
  if (const int number = group_number(line); number != 0) {
    read.number = number;
    symbol = {};
  } else if (line.ends_with(')')) {
    const std::size_t open = line.rfind('(');
    if (open != std::string_view::npos) {
      read.number = group_number(trim(line.substr(open + 1, line.size() - open - 2)));
      if (read.number != 0) symbol = trim(line.substr(0, open));
    }
  }
  read.symbol_length = static_cast<std::uint16_t>(std::min<std::size_t>(symbol.size(), UINT16_MAX));
  if (!symbol.empty()) read.candidates = find_setting_candidates(symbol);
  if (read.candidates.count > 0) {
    read.symbol_number = setting_number(read.candidates.settings[0]);
  } else if (read.number != 0) {
    read.candidates = settings_of_number(read.number);
  }
  return read;
}

}  // namespace refcif
