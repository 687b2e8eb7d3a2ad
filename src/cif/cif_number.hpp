// The rule of CIF's numbers: which bare values every CIF reader takes for a number, so that a
// coordinate written as a fraction (1/2) or as other text is found before a reader makes it NaN.
#pragma once

#include <string_view>

namespace refcif {

// An optional sign, digits with at most one point among or after them, or a point and digits;
// then an optional exponent (e or E, an optional sign, digits) and an optional standard
// uncertainty (digits in parentheses): 0.5, -.25, 5., 1e-3, 0.2543(12). The lone "?" (unknown)
// and "." (inapplicable) count as well: readers take them for a number that is not given.
constexpr bool reads_as_cif_number(std::string_view field) {
  if (field == "?" || field == ".") return true;
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i;
    return i - from;
  };
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < field.size() && field[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i < field.size() && field[i] == '(') {
    ++i;
    if (digits() == 0 || i == field.size() || field[i] != ')') return false;
    ++i;
  }
  return i == field.size();
}

}  // namespace refcif
