// What a line of a block reads as by its text alone, for the warnings about a line that stands
// where another kind belongs: a formula, cell numbers, an atom row; and a cell line read again
// with its decimal commas as points.
#pragma once

#include <cstddef>
#include <string_view>

namespace refcif {

// Whether the line's first 80 characters parse as a formula of at least one element.
bool reads_as_formula(std::string_view line);

// Of a line that holds numbers alone, separated by blanks, tabs or commas: how many, the first
// six kept in `values`; 0 for a line of separators alone; -1 for a line with anything else.
int cell_numbers(std::string_view line, double (&values)[6]);

// How many lines, from the first of `lines`, hold the six numbers of a possible cell (lengths
// above 0, angles between 0 and 180) and nothing else: six on one line (1), or the three lengths
// on one and the three angles on the next (2); 0 when they do not.
int cell_lines(std::string_view first, std::string_view second);

// Eight fields, a whole number second (the multiplicity) and numbers (or ? and .) in the number
// columns, as no space-group symbol has.
bool reads_as_atom_row(std::string_view line);

// A comma between two digits, in the text of a cell's lines (line ends included), when the
// text read with each such comma as a decimal point begins with six numbers of a possible cell
// (lengths above 0, angles between 0 and 180): the offset of the first number that holds one,
// and that number as written. Without them, the numbers are no decimal commas (10,10,10,90,90,90
// is a list). `found` is false when the text is no such line.
struct DecimalCommas {
  bool found = false;
  std::size_t offset = 0;
  std::string_view number;
};
DecimalCommas find_decimal_commas(std::string_view text);

}  // namespace refcif
