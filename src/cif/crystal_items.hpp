// The items that --explicit writes after the setting's lines about the crystal as a whole: the
// formula units in the cell and the density, where the sites' composition is a whole number of
// formulas, and the program that made the block. Stated here once: the writer writes them from
// this table, and what reasons about the fields as written reads their widths from it.
#pragma once

#include <string_view>

#include "cif/cell_items.hpp"

namespace refcif {

// (A, I7): Z is at most 10^6 (symmetry/site_composition.cpp), so it always fits. Each tag text
// ends in a blank, which parts it from a field that it fills, and the blanks line the numbers up.
struct IntegerItem {
  std::string_view tag_text;
  int width;
};
inline constexpr IntegerItem FORMULA_UNITS_ITEM = {"_cell_formula_units_Z         ", 7};
inline constexpr int FORMULA_UNITS_MAX = 1'000'000;

// (A, F7.3), in g/cm^3. A density too wide for its field, or one that shows as 0.000, is no
// crystal's: its line is left out, since asterisks are no number to any reader.
inline constexpr CellItem DENSITY_ITEM = {"_exptl_crystal_density_diffrn ", 7, 3};

// A quoted line: the program's name and version (common/program_version.hpp).
inline constexpr std::string_view AUDIT_CREATION_TAG = "_audit_creation_method   ";

static_assert(FORMULA_UNITS_ITEM.tag_text.ends_with(' ') && DENSITY_ITEM.tag_text.ends_with(' ') &&
              FORMULA_UNITS_ITEM.tag_text.size() + FORMULA_UNITS_ITEM.width ==
                  DENSITY_ITEM.tag_text.size() + DENSITY_ITEM.width &&
              DENSITY_ITEM.width <= CELL_FIELD_MAX_WIDTH);

}  // namespace refcif
