// What a block's symmetry check gives the run at the block's end: the lines of the chosen setting
// that follow the atom loop, and what the sites tell about the crystal.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "symmetry/site_element.hpp"

namespace refcif {

// The lines of the chosen setting that follow a block's atom loop, for the run to write: its full
// name, its number, its Hall symbol and its operations; none (`present` false) when the line names
// no setting. Then what the sites tell whatever the setting: the formula units in the cell and
// the density where the sites' composition is a whole number of formulas, the elements of the
// sites and their content of the cell.
struct SymmetryLines {
  bool present = false;
  std::string_view setting_name;
  int number = 0;
  std::string_view hall_symbol;
  std::span<const std::string_view> operations;

  int formula_units = 0;                         // Z; 0 when none was found
  std::optional<double> density;                 // g/cm^3, with Z and a cell of real volume
  std::span<const ElementSymbol> site_elements;  // in the order the atom lines first give them
  std::string_view sites_formula;                // "Na4 Cl4"; empty when the content is not known
};

// Whether the sites' formula is wanted in the lines: only the table of blocks shows it.
enum class SitesFormula : bool { left_out, wanted };

}  // namespace refcif
