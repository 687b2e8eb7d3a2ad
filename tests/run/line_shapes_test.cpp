#include "run/line_shapes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace refcif {
namespace {

TEST(LineShapes, FormulasCellsAndAtomRows) {
  for (const std::string_view line : {"Na Cl", "Si O2", "C", "U O2 (N O3)2 (H2 O)6", "  Ti O2  "})
    EXPECT_TRUE(reads_as_formula(line)) << line;
  // Atom rows, cell numbers, titles and refused formulas are no formula.
  for (const std::string_view line :
       {"", "Na1 4 a 0 0 0 1 0.01", "5.64 5.64 5.64 90 90 90", "Rock salt, NaCl", "NaCl", "2"})
    EXPECT_FALSE(reads_as_formula(line)) << line;

  double values[6] = {};
  EXPECT_EQ(cell_numbers("5.64 5.64 5.64 90 90 90", values), 6);
  EXPECT_EQ(values[5], 90.0);
  EXPECT_EQ(cell_numbers("10,10,10,\t90, 90 ,90 7", values), 7);
  EXPECT_EQ(cell_numbers("  \t", values), 0);
  EXPECT_EQ(cell_numbers("P 21/c", values), -1);
  EXPECT_EQ(cell_numbers("5.64 5.64 5.64 90 90 9O", values), -1);

  struct Cell {
    std::string_view first;
    std::string_view second;
    int lines;
  };
  const Cell cells[] = {
      {"5.64 5.64 5.64 90 90 90", "F m -3 m", 1},
      {"4.9134 4.9134 5.4052", "90 90 120", 2},
      {"5.64 5.64 5.64 90 90", "90", 0},     // five and one: left to the reader
      {"5.64 0 5.64 90 90 90", "P 1", 0},    // no cell has a length of 0
      {"5 5 5 200 90 90", "P 1", 0},         // nor an angle of 200
      {"4 0.5 0.5 0.5 1 0.01", "", 1},       // six numbers that could be a cell
      {"0.5 0.5 0.5 1 0.01", "Cl1 4 b", 0},  // an atom line's numbers, wrapped
      {"Na1 4 a 0 0 0 1 0.01", "", 0},
  };
  for (const Cell& c : cells) EXPECT_EQ(cell_lines(c.first, c.second), c.lines) << c.first;

  for (const std::string_view line :
       {"Na1 4 a 0 0 0 1 0.01", "Cl1\t4\tb\t0.5\t0.5\t0.5\t1\t0.011", "O1 8 e 1e-1 .25 -0.5 1 ?"})
    EXPECT_TRUE(reads_as_atom_row(line)) << line;
  // Space-group symbols in every form, and lines of other counts or text in a number column.
  for (const std::string_view line :
       {"F m -3 m", "P 1 21/c 1", "-P 2ybc", "P 42/m n m", "R -3 m :R", "Na1 4 a 0 0 0 1",
        "Na1 4 a 0 0 0 1 0.01 0.02", "Na1 x a 0 0 0 1 0.01", "Na1 4 a 1/2 0 0 1 0.01"})
    EXPECT_FALSE(reads_as_atom_row(line)) << line;
}

// Decimal commas are commas between digits in a line whose numbers, read with them as points,
// make a possible cell; a list of whole numbers separated by commas is none.
TEST(LineShapes, DecimalCommas) {
  struct Case {
    std::string_view text;
    bool found;
    std::size_t offset;
    std::string_view number;
  };
  const Case cases[] = {
      {"5,6402 5,6402 5,6402 90 90 90\n", true, 0, "5,6402"},
      {"  10 10 10 90,5 90 90\r\n", true, 11, "90,5"},
      {"5,64 5,64\n5,64 90 90 90\n", true, 0, "5,64"},
      {"\n4,9 4,9 5,4 90 90 120\n", true, 1, "4,9"},
      // Separating commas, with or without blanks, and a comma after a number.
      {"10,10,10,90,90,90\n", false, 0, ""},
      {"5.64, 5.64, 5.64, 90, 90, 90\n", false, 0, ""},
      {"5.64 5.64 5.64 90 90 90,\n", false, 0, ""},
      // Read with points, no possible cell: too few numbers, an angle of 900, text.
      {"5,64 5,64 5,64 90 90\n", false, 0, ""},
      {"5,64 5,64 5,64 900,5 90 90\n", false, 0, ""},
      {"5,64 5,64 5,64 90 90 9O\n", false, 0, ""},
      {"1,2,3 1 1 90 90 90\n", false, 0, ""},
  };
  for (const Case& c : cases) {
    const DecimalCommas got = find_decimal_commas(c.text);
    EXPECT_EQ(got.found, c.found) << c.text;
    if (!c.found) continue;
    EXPECT_EQ(got.offset, c.offset) << c.text;
    EXPECT_EQ(got.number, c.number) << c.text;
  }
}

}  // namespace
}  // namespace refcif
