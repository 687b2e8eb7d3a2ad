// The fields of an atom line that the symmetry check reads: the label, the multiplicity and
// x, y, z. Fields stand between blanks or tabs: label, multiplicity, Wyckoff letter, x, y, z.
#pragma once

#include <cstdint>
#include <string_view>

#include "symmetry/site_orbit.hpp"

namespace refcif {

struct AtomSite {
  std::string_view label;  // the first field, in the atom line; empty for a blank line
  int multiplicity = 0;
  FractionalPosition position = {};
};

// `unreadable`: the multiplicity is not a whole number from 1 on, or x, y or z is missing or not
// a number. A number may carry a standard uncertainty in parentheses, "0.3874(2)", as CIF
// numbers do.
enum class AtomSiteRead : std::uint8_t { read, unreadable };

// Fills `site` from the atom line; the label is set whatever the outcome.
AtomSiteRead read_atom_site(std::string_view atom_line, AtomSite& site);
// The same for a line of `length` bytes already split into its fields: `starts` and `ends` give
// where the label, multiplicity, Wyckoff letter, x, y and z begin and end in `atom_line`, and the
// eight bytes from each field's start must be readable, as they are in the reader's buffer.
AtomSiteRead read_atom_site(const char* atom_line, std::size_t length, const std::uint8_t* starts,
                            const std::uint8_t* ends, AtomSite& site);

}  // namespace refcif
