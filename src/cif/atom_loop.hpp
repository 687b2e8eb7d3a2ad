// The atom-site loop's header: the eight columns of every block, as the writer sends them (each
// record with its line end), and their count, for which every row of the loop holds one value
// (rows/plain_row.hpp). With --explicit further columns follow these, and after the loop the
// loop of the sites' elements.
#pragma once

#include <array>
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

// The header's records one after another, made from the two above, for the writer to send
// together (send_records).
inline constexpr auto ATOM_LOOP_HEADER_BYTES = [] {
  constexpr std::size_t size = [] {
    std::size_t bytes = ATOM_LOOP_START.size();
    for (const std::string_view column : ATOM_SITE_COLUMNS) bytes += column.size();
    return bytes;
  }();
  std::array<char, size> bytes{};
  std::size_t at = 0;
  for (const char c : ATOM_LOOP_START) bytes[at++] = c;
  for (const std::string_view column : ATOM_SITE_COLUMNS) {
    for (const char c : column) bytes[at++] = c;
  }
  return bytes;
}();
inline constexpr std::string_view ATOM_LOOP_HEADER{ATOM_LOOP_HEADER_BYTES.data(),
                                                   ATOM_LOOP_HEADER_BYTES.size()};

// With --explicit: each site's element, then where the block has a displacement column the
// eighth field in a tag of the CIF core dictionary and each row's kind of displacement, which
// the readers that take both kinds in one tag read to tell U from B.
inline constexpr std::string_view TYPE_SYMBOL_COLUMN = "_atom_site_type_symbol";
inline constexpr std::string_view ADP_TYPE_COLUMN = "_atom_site_adp_type";
struct DisplacementKind {
  std::string_view column;
  std::string_view adp_type;  // the value of ADP_TYPE_COLUMN on every row
};
inline constexpr DisplacementKind U_DISPLACEMENT = {"_atom_site_U_iso_or_equiv", "Uiso"};
inline constexpr DisplacementKind B_DISPLACEMENT = {"_atom_site_B_iso_or_equiv", "Biso"};
inline constexpr std::size_t ADP_TYPE_MAX = 4;
static_assert(U_DISPLACEMENT.adp_type.size() <= ADP_TYPE_MAX &&
              B_DISPLACEMENT.adp_type.size() <= ADP_TYPE_MAX);

// The loop after the setting's lines: one row for each element the sites have, to which their
// _atom_site_type_symbol refers.
inline constexpr std::string_view ATOM_TYPE_COLUMN = "_atom_type_symbol";

static_assert([] {
  for (const std::string_view column : ATOM_SITE_COLUMNS) {
    if (!column.ends_with(LINE_END)) return false;
  }
  return ATOM_LOOP_START.ends_with(LINE_END);
}());

}  // namespace refcif
