#include "rows/displacement_column.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "records/record_reader.hpp"

namespace refcif {
namespace {

TEST(DisplacementColumn, NumbersAsCifWritesThem) {
  for (const char* number :
       {"0.01", "1", "-0.5", "+.5", "5.", "1e-3", "2.5E+1", "0.0123(4)", "12(3)", "1.5e2(10)"}) {
    EXPECT_TRUE(is_cif_number(number)) << number;
    EXPECT_EQ(displacement_value(number), number);
  }
  for (const char* other : {"", ".", "-", "e5", "1e", "1e+", "0.01()", "0.01(2", "0.01(2)x",
                            "0.01)", "1/2", "0,01", "?", ".", "0x10", "1.2.3", "(2)"}) {
    EXPECT_FALSE(is_cif_number(other)) << other;
    EXPECT_EQ(displacement_value(other), "?") << other;
  }
  // A number longer than the column takes is no value for it.
  const std::string long_number = "0." + std::string(DISPLACEMENT_VALUE_MAX, '1');
  EXPECT_TRUE(is_cif_number(long_number));
  EXPECT_EQ(displacement_value(long_number), "?");
}

TEST(DisplacementColumn, EighthFieldOfALineOrItsStart) {
  EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1 0.01", true), "0.01");
  EXPECT_EQ(eighth_field("\tNa1  4\ta 0 0 0 1   0.01(2)  x y", true), "0.01(2)");
  EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1", true), "");
  EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1 0.01", false), "");  // it may go on
  EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1 0.01 ", false), "0.01");
}

struct MedianCase {
  std::initializer_list<const char*> eighths;
  Displacement decided;
};

// The median of the positive numbers, of an even count too, where the count in each band does
// not decide it: 0.05 and 0.14 give 0.095 (U), 0.05 and 0.2 give 0.125 (neither).
TEST(DisplacementColumn, MedianOfThePositiveValuesDecides) {
  const MedianCase cases[] = {
      {{"0.01"}, Displacement::u},
      {{"0.6"}, Displacement::b},
      {{"0.1"}, Displacement::none},
      {{"0.5"}, Displacement::none},
      {{"0.0999"}, Displacement::u},
      {{"0.5001"}, Displacement::b},
      {{"0.05", "0.14"}, Displacement::u},
      {{"0.05", "0.2"}, Displacement::none},
      {{"0.05", "5"}, Displacement::b},
      {{"0.05", "0.06", "5", "6"}, Displacement::b},
      {{"0.01", "0.02", "0.3", "4", "5"}, Displacement::none},
      {{"0.01", "0.02", "0.03", "4", "5"}, Displacement::u},
      {{"0.2", "0.3", "0.4", "0.45"}, Displacement::none},
      {{"0.01", "0.01", "2", "3", "0.3", "0.35"}, Displacement::none},
      // Only positive numbers count: zeros, negatives and other fields are left out.
      {{"0", "-1", "?", "x", "1/2", "0.01(2)"}, Displacement::u},
      {{"0", "-0.5", "?"}, Displacement::none},
      {{}, Displacement::none},
  };
  for (const MedianCase& c : cases) {
    DisplacementTally tally;
    std::string label;
    for (const char* eighth : c.eighths) {
      tally.add(eighth);
      label += std::string(" ") + eighth;
    }
    EXPECT_EQ(tally.decide(), c.decided) << label;
    EXPECT_EQ(tally.lines, c.eighths.size());
  }
}

// The first pass reads up to the blank line that ends the block, as the copy takes lines: fields
// between blanks and tabs, a line of them alone blank.
TEST(DisplacementColumn, TallyReadsTheBlocksAtomLines) {
  const std::string_view bytes =
      "Na1 4 a 0 0 0 1 1.5\r\n"
      "Cl1\t4 b 0.5 0.5 0.5 1\t2.5(3)  extra\n"
      "X 1 a 0 0 0 1 "
      "0.0123456789012345678901234567890123\n"  // longer than a value: no number
      "Short 1 a\n"
      " \t \n"
      "Next title\n";
  RecordReader reader(bytes);
  const DisplacementTally tally = tally_atom_lines(reader);
  EXPECT_EQ(tally.lines, 4u);
  EXPECT_EQ(tally.values(), 2u);
  EXPECT_EQ(tally.decide(), Displacement::b);
  EXPECT_EQ(reader.line(), 5u);

  RecordReader at_end("O1 4 a 0 0 0 1 0.02");
  EXPECT_EQ(tally_atom_lines(at_end).decide(), Displacement::u);
}

TEST(DisplacementColumn, RowTailsEndTheRow) {
  EXPECT_EQ(make_row_tail("Na", Displacement::none, "0.01").view(), "Na");
  EXPECT_EQ(make_row_tail("", Displacement::none, "0.01").view(), "?");
  EXPECT_EQ(make_row_tail("Na", Displacement::u, "0.01(2)").view(), "Na 0.01(2)");
  EXPECT_EQ(make_row_tail("", Displacement::b, "'0.01'").view(), "? ?");
  EXPECT_EQ(make_row_tail("Na", Displacement::b, "").view(), "Na ?");
  EXPECT_EQ(displacement_tag(Displacement::u), "_atom_site_U_iso_or_equiv");
  EXPECT_EQ(displacement_tag(Displacement::b), "_atom_site_B_iso_or_equiv");
  EXPECT_EQ(displacement_tag(Displacement::none), "");
}

}  // namespace
}  // namespace refcif
