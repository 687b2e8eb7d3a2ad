// The cell items of a data block, each a tag and one fixed-point field: the six cell lines and the
// volume line after them. Stated here once: the writer loops over this table, and what reasons
// about the fields as written (the warning about a number too wide for its field, the table of
// blocks) reads their widths from it.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/line_end.hpp"
#include "common/unit_cell.hpp"

namespace refcif {

struct CellItem {
  // As written: the tag and the blanks that line the numbers up (the field follows at once).
  std::string_view tag_text;
  int width;
  int decimals;

  // The tag alone, as a message names it.
  constexpr std::string_view tag() const { return tag_text.substr(0, tag_text.find(' ')); }
};

struct CellLine {
  CellItem item;
  float UnitCell::*value;
};

// (A, F9.4) for the lengths, (A, F7.3) for the angles: 30 and 28 characters a line.
inline constexpr CellLine CELL_LINES[6] = {
    {{"_cell_length_a       ", 9, 4}, &UnitCell::a},
    {{"_cell_length_b       ", 9, 4}, &UnitCell::b},
    {{"_cell_length_c       ", 9, 4}, &UnitCell::c},
    {{"_cell_angle_alpha    ", 7, 3}, &UnitCell::alpha},
    {{"_cell_angle_beta     ", 7, 3}, &UnitCell::beta},
    {{"_cell_angle_gamma    ", 7, 3}, &UnitCell::gamma},
};
// (A, F12.2), or (A, A12) with "?" for a cell that has no real volume: 29 characters.
inline constexpr CellItem VOLUME_ITEM = {"_cell_volume     ", 12, 2};

// The bytes of the six cell lines together, their line ends included.
inline constexpr std::size_t CELL_LINES_BYTES = [] {
  std::size_t bytes = 0;
  for (const CellLine& line : CELL_LINES) {
    bytes +=
        line.item.tag_text.size() + static_cast<std::size_t>(line.item.width) + LINE_END.size();
  }
  return bytes;
}();

// The widest field of them all, for a buffer that holds any one.
inline constexpr int CELL_FIELD_MAX_WIDTH = 12;

static_assert([] {
  for (const CellLine& line : CELL_LINES) {
    if (line.item.tag_text.size() != 21 || line.item.width > CELL_FIELD_MAX_WIDTH) return false;
  }
  return VOLUME_ITEM.tag_text.size() == 17 && VOLUME_ITEM.width <= CELL_FIELD_MAX_WIDTH;
}());

}  // namespace refcif
