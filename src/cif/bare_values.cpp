#include "cif/bare_values.hpp"

#include "common/ascii_classes.hpp"

namespace refcif {

bool begins_reserved(std::string_view text) {
  if (text.size() < 5) return false;
  // The prefixes differ in their first two letters, which settle most fields at once.
  const char first = ascii_lower(text[0]);
  const char second = ascii_lower(text[1]);
  for (const std::string_view prefix : RESERVED_PREFIXES) {
    if (prefix[0] == first && prefix[1] == second) return begins_with_ignoring_case(text, prefix);
  }
  return false;
}

std::string_view next_field(std::string_view line, std::size_t& position) {
  while (position < line.size() && is_field_separator(line[position])) ++position;
  const std::size_t start = position;
  while (position < line.size() && !is_field_separator(line[position])) ++position;
  return line.substr(start, position - start);
}

bool can_stand_bare(std::string_view field) {
  if (field.empty() || (bare_byte_class(field.front()) & BARE_FIRST) == 0) return false;
  for (const char c : field) {
    if ((bare_byte_class(c) & PRINTABLE) == 0) return false;
  }
  return !begins_reserved(field);
}

}  // namespace refcif
