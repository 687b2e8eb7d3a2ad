#include "rows/displacement_column.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/fast_paths.hpp"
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
  const Paths before = chosen_paths;
  for (const Paths paths : {Paths::fast, Paths::plain}) {
    chosen_paths = paths;
    EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1 0.01", true), "0.01");
    EXPECT_EQ(eighth_field("\tNa1  4\ta 0 0 0 1   0.01(2)  x y", true), "0.01(2)");
    EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1", true), "");
    EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1 0.01", false), "");  // it may go on
    EXPECT_EQ(eighth_field("Na1 4 a 0 0 0 1 0.01 ", false), "0.01");
    // Fields across the 16 bytes the fast path looks at together, and a line of 32.
    EXPECT_EQ(eighth_field("Oxygen_of_water1 4 a 0 0 0 1 0.0123456789012345 x", true),
              "0.0123456789012345");
    EXPECT_EQ(eighth_field("A 1 a 0.1 0.2 0.3 1 0.0123456", true), "0.0123456");
    EXPECT_EQ(eighth_field("                1 2 3 4 5 6 7 8", true), "8");
  }
  chosen_paths = before;
}

// Lines of fields of every length between blanks and tabs: the fast path's field is the plain
// one's, the same bytes of the line.
TEST(DisplacementColumn, EighthFieldBothWays) {
  std::uint64_t state = 99;
  const auto draw = [&](unsigned n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((state >> 33) % n);
  };
  const Paths before = chosen_paths;
  for (int k = 0; k < 20000; ++k) {
    std::string line;
    const unsigned fields = draw(12);
    for (unsigned f = 0; f < fields; ++f) {
      for (unsigned gap = draw(f == 0 ? 3 : 4) + (f == 0 ? 0 : 1); gap > 0; --gap)
        line += draw(3) == 0 ? '\t' : ' ';
      line.append(1 + draw(draw(4) == 0 ? 30 : 6), static_cast<char>('a' + f));
    }
    for (unsigned gap = draw(3); gap > 0; --gap) line += ' ';
    for (const bool whole : {true, false}) {
      chosen_paths = Paths::plain;
      const std::string_view plain = eighth_field(line, whole);
      chosen_paths = Paths::fast;
      const std::string_view fast = eighth_field(line, whole);
      ASSERT_EQ(fast.empty(), plain.empty()) << "'" << line << "'";
      if (plain.empty()) continue;
      ASSERT_EQ(fast.data(), plain.data()) << "'" << line << "'";
      ASSERT_EQ(fast.size(), plain.size()) << "'" << line << "'";
    }
  }
  chosen_paths = before;
}

struct MedianCase {
  std::initializer_list<const char*> eighths;
  Displacement decided;
};

// The median of the positive numbers decides, of an even count too, where the count in each band
// does not: 0.05 and 0.14 give 0.095 (U), 0.05 and 0.2 give 0.125 (neither). A median on a bound
// is neither.
const MedianCase MEDIAN_CASES[] = {
    {{"0.01"}, Displacement::u},
    {{"0.6"}, Displacement::b},
    {{"0.1"}, Displacement::none},
    {{"0.2"}, Displacement::none},
    {{"0.15"}, Displacement::none},
    {{"0.0999"}, Displacement::u},
    {{"0.2001"}, Displacement::b},
    {{"0.10"}, Displacement::none},
    {{"1e-1"}, Displacement::none},
    {{"2.0e-1"}, Displacement::none},
    // A value on a bound is no U nor B value: as the middle one of three, it is the median.
    {{"0.01", "0.1", "0.5"}, Displacement::none},
    {{"0.01", "0.2", "0.5"}, Displacement::none},
    {{"0.01", "0.0999", "0.1"}, Displacement::u},
    {{"0.2", "0.2001", "0.5"}, Displacement::b},
    // The middle values among others on the same bound, which only the bound's band holds.
    {{"0.01", "0.1", "0.1", "0.1", "0.5"}, Displacement::none},
    {{"0.01", "0.2", "0.2", "0.2", "0.2", "0.5"}, Displacement::none},
    {{"0.01", "0.1", "0.1", "0.1", "0.1", "0.5"}, Displacement::none},
    {{"0.01", "0.2", "0.2", "0.2", "0.5"}, Displacement::none},
    // Two middle values: their mean, across bands too, and exactly on a bound.
    {{"0.05", "0.14"}, Displacement::u},
    {{"0.05", "0.2"}, Displacement::none},
    {{"0.05", "0.15"}, Displacement::none},  // 0.1
    {{"0.15", "0.25"}, Displacement::none},  // 0.2
    {{"0.12", "0.3"}, Displacement::b},      // 0.21
    {{"0.1", "0.3001"}, Displacement::b},    // 0.20005
    {{"0.05", "5"}, Displacement::b},
    {{"0.05", "0.06", "5", "6"}, Displacement::b},
    {{"5", "6", "0.05", "0.06"}, Displacement::b},  // in any order
    {{"0.01", "0.02", "0.3", "4", "5"}, Displacement::b},
    {{"0.01", "0.02", "0.15", "4", "5"}, Displacement::none},
    {{"0.01", "0.02", "0.03", "4", "5"}, Displacement::u},
    {{"0.12", "0.13", "0.14", "0.19"}, Displacement::none},
    {{"0.01", "0.01", "2", "3", "0.11", "0.12"}, Displacement::none},
    {{"0.01", "0.01", "2", "3", "0.01", "0.3"}, Displacement::none},  // 0.155
    // Signs and uncertainties.
    {{"+0.02"}, Displacement::u},
    {{"+0.3", "+.4"}, Displacement::b},
    {{"0.0123(4)", "+0.05(12)"}, Displacement::u},
    // Only positive numbers count: zeros, negatives and other fields are left out.
    {{"0", "-1", "?", "x", "1/2", "0.01(2)"}, Displacement::u},
    {{"-0.5", "-0.3", "0.01"}, Displacement::u},
    {{"0", "-0.5", "?"}, Displacement::none},
    {{}, Displacement::none},
    // The longest value, 32 characters, counts; one character more is no value.
    {{"0.050000000000000000000000000001"}, Displacement::u},
    {{"0.0500000000000000000000000000001", "0.5"}, Displacement::b},
    // Two such fields would make the median if their first 32 characters were taken for a value.
    {{"0.0500000000000000000000000000001", "0.0500000000000000000000000000001", "0.5"},
     Displacement::b},
    {{"+0.50000000000000000000000000001", "0.01", "0.02"}, Displacement::u},
    // Past a double's range: a huge value is a large one, as 9e300 is; one below it is 0 (a
    // subnormal stays a small positive value).
    {{"0.01", "9e1061", "9e300"}, Displacement::b},
    {{"0.01", "0.02", "9e1061", "9e1061"}, Displacement::b},
    {{"0.3", "1e-400", "1e-400"}, Displacement::b},
    {{"0.3", "5e-320", "5e-320"}, Displacement::u},
};

std::string label_of(const MedianCase& c) {
  std::string label;
  for (const char* eighth : c.eighths) label += std::string(" ") + eighth;
  return label;
}

TEST(DisplacementColumn, MedianOfThePositiveValuesDecides) {
  for (const MedianCase& c : MEDIAN_CASES) {
    DisplacementTally tally;
    for (const char* eighth : c.eighths) tally.add(eighth);
    EXPECT_EQ(tally.decide(), c.decided) << label_of(c);
    EXPECT_EQ(tally.lines, c.eighths.size());
  }
}

// The same values read from atom lines by every way the first pass takes: a run of short plain
// lines, a line held whole (fields after the eighth), a line longer than the reader holds whole,
// each on the fast paths and on the plain ones.
TEST(DisplacementColumn, MedianOfTheAtomLinesOnEveryPath) {
  const struct {
    const char* name;
    std::string after;  // what follows the eighth field
  } shapes[] = {
      {"short", ""},
      {"held", " comment " + std::string(64, 'c')},
      {"longer than held", " comment " + std::string(5000, 'c')},
  };
  const Paths before = chosen_paths;
  for (const Paths paths : {Paths::fast, Paths::plain}) {
    chosen_paths = paths;
    for (const auto& shape : shapes) {
      for (const MedianCase& c : MEDIAN_CASES) {
        std::string bytes;
        for (const char* eighth : c.eighths) {
          bytes += "Na1 1 a 0 0 0 1 " + std::string(eighth) + shape.after + "\n";
        }
        // Lines of no value after them, so that a run of short lines is not cut short by the
        // end of the bytes.
        for (int i = 0; i < 4; ++i) bytes += "X 1 a 0 0 0 1 ?\n";
        bytes += "\nNext\n";
        RecordReader reader(bytes);
        const DisplacementTally tally = tally_atom_lines(reader);
        EXPECT_EQ(tally.decide(), c.decided)
            << shape.name << (paths == Paths::fast ? ", fast:" : ", plain:") << label_of(c);
        EXPECT_EQ(tally.lines, c.eighths.size() + 4);
      }
    }
  }
  chosen_paths = before;
}

TEST(DisplacementColumn, WarningsNameTheBounds) {
  const auto tally_of = [](std::initializer_list<const char*> eighths) {
    DisplacementTally tally;
    for (const char* eighth : eighths) tally.add(eighth);
    return tally;
  };
  EXPECT_EQ(no_displacement_column_warning(tally_of({"0.15"})),
            "no displacement column: the median of the positive displacements is between 0.1 "
            "and 0.2, neither U nor B; give --displacement=U or --displacement=B");
  EXPECT_EQ(no_displacement_column_warning(tally_of({"0", "?"})),
            "no displacement column: no displacement is a positive number; give "
            "--displacement=U or --displacement=B");
  // A column named for the run is questioned where the median lies in the other kind's range.
  const struct {
    std::initializer_list<const char*> eighths;
    Displacement given;
    std::string_view warning;
  } given[] = {
      {{"0.5"},
       Displacement::u,
       "the median of the positive displacements is above 0.2, as B values are; the column is "
       "U, as --displacement=U asks"},
      {{"0.05"},
       Displacement::b,
       "the median of the positive displacements is below 0.1, as U values are; the column is "
       "B, as --displacement=B asks"},
      {{"0.05"}, Displacement::u, ""},
      {{"0.5"}, Displacement::b, ""},
      {{"0.15"}, Displacement::u, ""},
      {{"0.2"}, Displacement::u, ""},
      {{"0.1"}, Displacement::b, ""},
      {{"?"}, Displacement::b, ""},
      {{}, Displacement::u, ""},
  };
  for (const auto& c : given) {
    EXPECT_EQ(given_displacement_warning(tally_of(c.eighths), c.given), c.warning)
        << c.eighths.size() << " values, given " << static_cast<int>(c.given);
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
  // With a column, its value and its kind, the kind on every row, a value or none.
  EXPECT_EQ(make_row_tail("Na", Displacement::u, "0.01(2)").view(), "Na 0.01(2) Uiso");
  EXPECT_EQ(make_row_tail("", Displacement::b, "'0.01'").view(), "? ? Biso");
  EXPECT_EQ(make_row_tail("Na", Displacement::b, "").view(), "Na ? Biso");
  // The longest tail fits the row's room for it whole.
  const std::string longest_value(DISPLACEMENT_VALUE_MAX, '1');
  EXPECT_EQ(make_row_tail("Abcdefgh", Displacement::b, longest_value).view(),
            "Abcdefgh " + longest_value + " Biso");
  EXPECT_EQ(displacement_tag(Displacement::u), "_atom_site_U_iso_or_equiv");
  EXPECT_EQ(displacement_tag(Displacement::b), "_atom_site_B_iso_or_equiv");
  EXPECT_EQ(displacement_tag(Displacement::none), "");
}

}  // namespace
}  // namespace refcif
