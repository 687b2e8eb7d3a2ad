// The atom-site loop's header: the eight columns of every block, as the writer sends them (each
// record with its line end), and their count, for which every row of the loop holds one value
// (rows/plain_row.hpp). With --explicit further columns follow these.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/line_end.hpp"

namespace refcif {

inline constexpr std::string_view ATOM_LOOP_START = "loop_\r\n";
inline constexpr std::string_view ATOM_SITE_COLUMNS[] = {
    "_atom_site_label\r\n",          "_atom_site_symmetry_multiplicity\r\n",
    "_atom_site_Wyckoff_symbol\r\n", "_atom_site_fract_x\r\n",
    "_atom_site_fract_y\r\n",        "_atom_site_fract_z\r\n",
    "_atom_site_occupancy\r\n",      "_atom_site_Uiso_or_Biso\r\n",
};
inline constexpr std::size_t ATOM_SITE_VALUES = std::size(ATOM_SITE_COLUMNS);

static_assert([] {
  for (const std::string_view column : ATOM_SITE_COLUMNS) {
    if (!column.ends_with(LINE_END)) return false;
  }
  return ATOM_LOOP_START.ends_with(LINE_END);
}());

}  // namespace refcif
