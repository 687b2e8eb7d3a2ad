// The rule of CIF's bare values: which fields of an atom line can stand in the atom loop as they
// are, and which must be quoted. Every test of a field's bytes (the mending writer's, the scan's
// byte classes, their vector forms and tables) is this rule or is checked against it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/ascii_classes.hpp"

namespace refcif {

// A bare value may not begin a comment, a quoted value or a text field, look like a tag, or
// begin with a character CIF reserves ($ for frame codes, brackets and braces for lists and
// tables, which PyCifRW refuses bare).
inline constexpr std::string_view NOT_FIRST = "#'\";_$[]{";
// gemmi refuses a bare value that merely begins with one of these, "loop_x" and "stop_1" too.
inline constexpr std::string_view RESERVED_PREFIXES[] = {"data_", "loop_", "save_", "global_",
                                                         "stop_"};

// What a byte can be in a bare field. Printable ASCII only: gemmi reads other bytes only quoted.
// RESERVED_FIRST: a byte that begins one of the reserved prefixes, in either case.
enum BareByte : std::uint8_t { SEPARATOR = 1, PRINTABLE = 2, BARE_FIRST = 4, RESERVED_FIRST = 8 };
inline constexpr auto BARE_BYTE_CLASSES = [] {
  std::array<std::uint8_t, 256> table{};
  table[' '] = table['\t'] = SEPARATOR;
  for (unsigned c = 0x21; c <= 0x7E; ++c) {
    table[c] = PRINTABLE;
    if (NOT_FIRST.find(static_cast<char>(c)) == NOT_FIRST.npos) table[c] |= BARE_FIRST;
  }
  for (const std::string_view prefix : RESERVED_PREFIXES) {
    table[static_cast<unsigned char>(prefix[0])] |= RESERVED_FIRST;
    table[static_cast<unsigned char>(prefix[0] - 'a' + 'A')] |= RESERVED_FIRST;
  }
  return table;
}();
inline std::uint8_t bare_byte_class(char c) {
  return BARE_BYTE_CLASSES[static_cast<unsigned char>(c)];
}
// Whether `text` begins with a reserved prefix, in any case.
bool begins_reserved(std::string_view text);

// Fields are separated by blanks and tabs.
constexpr bool is_field_separator(char c) { return is_blank_or_tab(c); }
// The next field of `line` at or after `position`, which moves past it; empty when none is left.
std::string_view next_field(std::string_view line, std::size_t& position);

// Whether a field can stand bare as a value of a CIF loop: printable ASCII that begins no comment,
// quoted value, text field, tag or bracket (# ' " ; _ $ [ ] {) and is no reserved word (data_,
// loop_, save_, global_ or stop_ at its start, in any case).
bool can_stand_bare(std::string_view field);

}  // namespace refcif
