#include "symmetry/site_element.hpp"

#include <cassert>

#include "common/ascii_classes.hpp"
#include "formula/element_table.hpp"

namespace refcif {
namespace {

// The first `length` letters of the label in the table's spelling: upper case, blank-padded.
struct Key {
  char first;
  char second;
};

Key key_of(std::string_view letters, int length) {
  return {ascii_upper(letters[0]), length == 2 ? ascii_upper(letters[1]) : ' '};
}

std::uint16_t key_bits(char first, char second) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(first) |
                                    static_cast<unsigned char>(second) << 8);
}

ElementSymbol symbol_of(const Key& key, int length) {
  ElementSymbol symbol{};  // its second byte zeroed too, as it is copied whole
  symbol.append(key.first);
  if (length == 2) symbol.append(ascii_lower(key.second));
  return symbol;
}

// A water molecule's label: "W" and no letter after it ("W1", "W(3)"), or "Wat" and anything
// ("Wat2", "WatII", "Water1").
bool is_water_label(std::string_view label) {
  if (begins_with_ignoring_case(label, "wat")) return true;
  return begins_with_ignoring_case(label, "w") && (label.size() == 1 || !is_letter(label[1]));
}

}  // namespace

FormulaSymbols formula_symbols(std::span<const FormulaEntry> formula_elements) {
  assert(formula_elements.size() <= FORMULA_MAX_ENTRIES);
  FormulaSymbols symbols;
  for (const FormulaEntry& entry : formula_elements) {
    symbols.keys[symbols.count++] =
        key_bits(ascii_upper(entry.symbol[0]), ascii_upper(entry.symbol[1]));
  }
  // A formula with W gives W to every label that begins with it before a water label is
  // looked for, so O alone decides.
  for (int i = 0; i < symbols.count; ++i) {
    symbols.water_oxygen = symbols.water_oxygen || symbols.keys[i] == key_bits('O', ' ');
  }
  return symbols;
}

SiteElement find_site_element(std::string_view label, const FormulaSymbols& formula) {
  int letters = 0;
  while (letters < 2 && letters < static_cast<int>(label.size()) && is_letter(label[letters]))
    ++letters;
  for (int length = letters; length > 0; --length) {
    const Key key = key_of(label, length);
    const std::uint16_t bits = key_bits(key.first, key.second);
    for (int i = 0; i < formula.count; ++i) {
      if (formula.keys[i] == bits) return {symbol_of(key, length), ElementSource::formula};
    }
  }
  if (formula.water_oxygen && is_water_label(label)) {
    return {symbol_of({'O', ' '}, 1), ElementSource::water};
  }
  for (int length = letters; length > 0; --length) {
    const Key key = key_of(label, length);
    if (ElementTable::find(key.first, key.second) != 0) {
      return {symbol_of(key, length), ElementSource::table};
    }
  }
  return {};
}

}  // namespace refcif
