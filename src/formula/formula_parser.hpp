// The chemical formula of a block: normalised in place, then parsed into elements with counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/fixed_text.hpp"
#include "common/line_text.hpp"

namespace refcif {

inline constexpr std::size_t FORMULA_MAX_ENTRIES = 30;
inline constexpr int FORMULA_MAX_GROUPS = 24;

struct FormulaEntry {
  FixedText<8> symbol;  // 'Fe' or 'C', blank-padded
  float count = 0.0f;
};

// 1 to 30: the number of entries; 0: no element; negative: the first fault met.
using FormulaStatus = std::int32_t;

inline constexpr FormulaStatus FORMULA_EMPTY = 0;
inline constexpr FormulaStatus FORMULA_LAYOUT_BROKEN = -1;  // fields touch that must not
inline constexpr FormulaStatus FORMULA_BAD_CHARACTER = -2;
inline constexpr FormulaStatus FORMULA_UNKNOWN_SYMBOL = -3;  // or three letters in one field
inline constexpr FormulaStatus FORMULA_UNBALANCED = -4;      // or more than 24 groups open
inline constexpr FormulaStatus FORMULA_SECOND_POINT = -5;
inline constexpr FormulaStatus FORMULA_TOO_MANY_ELEMENTS = -6;

// True for the characters of "0123456789.".
bool is_number_char(char c);

// 10^k by square-and-multiply in double precision; for k < 0, 0.1 rounded to single precision
// raised to -k.
double ten_power(int k);

// Rewrites `text` into the normalised formula text (left-justified, single blanks, no blank
// before a digit or a point), whatever the status, then parses it from right to left. On a
// positive status the first `status` entries hold C, H, O, N, S, P (those present) and then the
// other elements in table order; otherwise `entries` are not touched. Writes nothing.
FormulaStatus parse_formula(LineText& text, std::span<FormulaEntry, FORMULA_MAX_ENTRIES> entries);

}  // namespace refcif
