// What a block's space-group line names: a symbol, a group number from 1 to 230 ("14", "No. 14"),
// or a symbol followed by its number ("P 21/c (No. 14)"); and the settings it may mean.
#pragma once

#include <cstdint>
#include <string_view>

#include "symmetry/space_group_setting.hpp"

namespace refcif {

struct SpaceGroupLine {
  // The symbol's settings when a table knows the symbol, else those of the number; none when
  // neither is known.
  SettingCandidates candidates;
  int number = 0;         // the number the line gives, 0 for none
  int symbol_number = 0;  // the group of the line's symbol, 0 for none or one no table knows
  // The symbol's part of the trimmed line, from its start: 0 for a line that gives a number alone.
  std::uint16_t symbol_length = 0;
};

// `line` as read, blanks around it allowed. A number is read in any of the forms "14", "No. 14",
// "No.14", "no 14", alone or in parentheses after a symbol ("(No. 14)", "(14)"); every other
// line is a symbol, read as find_setting_candidates reads one.
SpaceGroupLine read_space_group_line(std::string_view line);

}  // namespace refcif
