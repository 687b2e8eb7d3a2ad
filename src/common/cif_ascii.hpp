// Text in pure ASCII for CIF readers that refuse every other byte: each character outside ASCII
// is written as its code in the CIF 1.1 markup conventions for special characters (\a for alpha,
// \'e for e acute, \%A for A ring, \% for the degree sign, +- for plus-minus ...), and a character
// without a code as "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace refcif {

// The longest code, in bytes; every code is shorter than the UTF-8 form of its character plus one.
inline constexpr std::size_t CIF_ASCII_CODE_MAX = 3;
inline constexpr char UNCODED_CHARACTER = '?';

// The code of a character outside ASCII; empty when the conventions give it none.
std::string_view cif_ascii_code(char32_t code_point);

struct CifAsciiText {
  std::size_t length = 0;     // bytes written
  std::uint64_t uncoded = 0;  // characters written as "?"
};

// Writes a UTF-8 text in ASCII into `out`, which holds at least 2 * utf8.size() bytes. ASCII
// passes unchanged; a byte that begins no well-formed character is uncoded, like a character
// without a code.
CifAsciiText to_cif_ascii(std::string_view utf8, char* out);

}  // namespace refcif
