// The fields of an atom line that the symmetry check reads: the label, the multiplicity, x, y, z
// and the occupancy. Fields stand between blanks or tabs: label, multiplicity, Wyckoff letter,
// x, y, z, occupancy.
#pragma once

#include <cstdint>
#include <string_view>

#include "symmetry/site_orbit.hpp"

namespace refcif {

struct AtomSite {
  std::string_view label;  // the first field, in the atom line; empty for a blank line
  int multiplicity = 0;    // 0 when the field is no whole number from 1 on
  FractionalPosition position = {};
  double occupancy = -1;  // -1 when the field is missing, no number or negative
};

// `unreadable`: the multiplicity is not a whole number from 1 on, or x, y or z is missing or not
// a number. A number may carry a standard uncertainty in parentheses, "0.3874(2)", as CIF
// numbers do.
enum class AtomSiteRead : std::uint8_t { read, unreadable };

// Fills `site` from the atom line; the label, the multiplicity and the occupancy are set
// whatever the outcome, which only x, y, z and the multiplicity decide.
AtomSiteRead read_atom_site(std::string_view atom_line, AtomSite& site);
// The same for a line of `length` bytes already split into its fields: `starts` and `ends` give
// where the label, multiplicity, Wyckoff letter, x, y and z begin and end in `atom_line`, the
// occupancy follows z, and the eight bytes from each field's start must be readable, as they are
// in the reader's buffer.
AtomSiteRead read_atom_site(const char* atom_line, std::size_t length, const std::uint8_t* starts,
                            const std::uint8_t* ends, AtomSite& site);

}  // namespace refcif
