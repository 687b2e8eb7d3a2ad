#include "driver/atom_site.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace refcif {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next field from `position` on; empty when the line has no more.
std::string_view next_field(std::string_view line, std::size_t& position) {
  while (position < line.size() && is_separator(line[position])) ++position;
  const std::size_t start = position;
  while (position < line.size() && !is_separator(line[position])) ++position;
  return line.substr(start, position - start);
}

// Digits, an optional point and fraction, an optional exponent: the shapes the CIF calls
// numbers. Without this test from_chars would also take "inf" and "nan".
bool is_decimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

bool read_number(std::string_view field, double& value) {
  // A standard uncertainty in parentheses closes the field: "0.3874(2)".
  if (!field.empty() && field.back() == ')') {
    const std::size_t open = field.rfind('(');
    if (open == std::string_view::npos || field.size() - open < 3) return false;
    for (char c : field.substr(open + 1, field.size() - open - 2)) {
      if (!is_digit(c)) return false;
    }
    field = field.substr(0, open);
  }
  if (!is_decimal(field)) return false;
  if (field.front() == '+') field.remove_prefix(1);  // from_chars takes no plus sign
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return result.ec == std::errc() && result.ptr == field.data() + field.size() &&
         std::isfinite(value);
}

bool read_multiplicity(std::string_view field, int& value) {
  if (field.empty() || !is_digit(field.front())) return false;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return result.ec == std::errc() && result.ptr == field.data() + field.size() && value > 0;
}

}  // namespace

AtomSiteRead read_atom_site(std::string_view atom_line, AtomSite& site) {
  std::size_t position = 0;
  site.label = next_field(atom_line, position);
  const std::string_view multiplicity = next_field(atom_line, position);
  next_field(atom_line, position);  // the Wyckoff letter
  bool read = read_multiplicity(multiplicity, site.multiplicity);
  for (double& coordinate : site.position.x) {
    read = read_number(next_field(atom_line, position), coordinate) && read;
  }
  return read ? AtomSiteRead::read : AtomSiteRead::unreadable;
}

}  // namespace refcif
