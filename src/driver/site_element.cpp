#include "driver/site_element.hpp"

#include "formula/element_table.hpp"

namespace refcif {
namespace {

// Plain ASCII ranges do not depend on the locale and accept negative char values.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The first `length` letters of the label in the table's spelling: upper case, blank-padded.
struct Key {
  char first;
  char second;
};

Key key_of(std::string_view letters, int length) {
  return {to_upper(letters[0]), length == 2 ? to_upper(letters[1]) : ' '};
}

bool names_entry(const Key& key, const FormulaEntry& entry) {
  return to_upper(entry.symbol[0]) == key.first && to_upper(entry.symbol[1]) == key.second;
}

ElementSymbol symbol_of(const Key& key, int length) {
  ElementSymbol symbol;
  symbol.text[0] = key.first;
  if (length == 2) symbol.text[1] = to_lower(key.second);
  symbol.length = static_cast<std::uint8_t>(length);
  return symbol;
}

}  // namespace

ElementSymbol site_element(std::string_view label, std::span<const FormulaEntry> formula_elements) {
  int letters = 0;
  while (letters < 2 && letters < static_cast<int>(label.size()) && is_letter(label[letters]))
    ++letters;
  for (int length = letters; length > 0; --length) {
    const Key key = key_of(label, length);
    for (const FormulaEntry& entry : formula_elements) {
      if (names_entry(key, entry)) return symbol_of(key, length);
    }
  }
  for (int length = letters; length > 0; --length) {
    const Key key = key_of(label, length);
    if (ElementTable::find(key.first, key.second) != 0) return symbol_of(key, length);
  }
  return {};
}

}  // namespace refcif
