// The number columns of an atom row (x, y, z, occupancy and displacement: its fourth to eighth
// values) and the test of a line's values there, so that a fraction (1/2) or other text that no
// CIF reader takes for a number is said at its line. This is the plain form; the copies of runs
// of short lines find the same lines by their byte classes (atom_line_scan).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rows/plain_row.hpp"

namespace refcif {

// The values from this one (counted from 0) to the eighth are numbers.
inline constexpr std::size_t FIRST_NUMBER_VALUE = 3;
inline constexpr std::string_view NUMBER_VALUE_NAMES[ATOM_ROW_VALUES - FIRST_NUMBER_VALUE] = {
    "x", "y", "z", "occupancy", "displacement"};

constexpr bool is_number_value(std::size_t value) {
  return value >= FIRST_NUMBER_VALUE && value < ATOM_ROW_VALUES;
}

struct RowNumberFaults {
  std::uint8_t values = 0;  // bit i set: value i (from 0) is no number
  std::string_view first;   // the first of them, in the line
};

// The values of the first eight fields of `line` that stand in a number column and read as no
// number (cif_number.hpp).
RowNumberFaults row_number_faults(std::string_view line);

}  // namespace refcif
