// The element an atom label starts with, for the CIF's type-symbol column: the longest leading
// letters of the label that name an element of the block's formula ("OH1" is O when the formula
// has O and H); else, for a water molecule's label in a formula with O and no W, O; else an
// element of the element table; else none.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/text_builder.hpp"
#include "formula/formula_parser.hpp"

namespace refcif {

// "O", "Fe": a capital, then a small letter when there is a second; length 0 for none.
using ElementSymbol = TextBuilder<2>;

// The symbols of a block's formula as labels are compared with them: upper case, the second
// character a blank for a one-letter symbol. Worked out once for all the block's atom lines.
struct FormulaSymbols {
  int count = 0;
  std::uint16_t keys[FORMULA_MAX_ENTRIES] = {};  // the first character in the low byte
  bool water_oxygen = false;                     // the formula has O
};

// `formula_elements` holds the entries parse_formula gave the block (empty when it refused the
// formula), at most FORMULA_MAX_ENTRIES.
FormulaSymbols formula_symbols(std::span<const FormulaEntry> formula_elements);

// Where the element of a label was found.
enum class ElementSource : std::uint8_t {
  formula,  // an element of the formula begins the label
  water,    // "W1", "Wat2", "Wat(4)", "WatII" in a formula with O and no W: a water oxygen
  table,    // no element of the formula begins it, an element of the table does
  none,     // no element begins it
};

struct SiteElement {
  ElementSymbol symbol;
  ElementSource source = ElementSource::none;
};

// Letters are compared without regard to case.
SiteElement find_site_element(std::string_view label, const FormulaSymbols& formula);
inline ElementSymbol site_element(std::string_view label, const FormulaSymbols& formula) {
  return find_site_element(label, formula).symbol;
}
inline ElementSymbol site_element(std::string_view label,
                                  std::span<const FormulaEntry> formula_elements) {
  return site_element(label, formula_symbols(formula_elements));
}

}  // namespace refcif
