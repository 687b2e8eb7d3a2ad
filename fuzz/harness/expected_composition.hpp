// With -x, what the sites of a block put in its cell, made here from the atom lines and the
// block's formula as the rule says, by other means than the program's: each site's element, its
// multiplicity times its occupancy; the least whole Z that brings every element within 1 % of Z
// times its formula count (H and D the sites lack left out); the sites' content as the table
// writes it; and the density of Z formula units in the written volume, by gemmi's atomic weights.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_parser.hpp"

namespace refcif::fuzz {

// The fields of one atom line that count: its element as its row names it ("?" for none), its
// multiplicity and its occupancy (empty when the line has none).
struct SiteFields {
  std::string_view element;
  std::string_view multiplicity;
  std::string_view occupancy;
};

struct ExpectedComposition {
  bool known = false;         // every site's element, multiplicity and occupancy read
  std::string sites_formula;  // "Na4 Cl4"
  bool z_sure = false;        // false where a quotient lies too near a bound to tell
  int z = 0;                  // 0: none
};

ExpectedComposition expected_composition(std::span<const SiteFields> sites,
                                         std::span<const FormulaEntry> formula);

// Z formula units of the formula in a cell of `volume` cubic Angstroms, in g/cm^3; none where an
// element has no weight.
std::optional<double> expected_density(int z, std::span<const FormulaEntry> formula, double volume);

}  // namespace refcif::fuzz
