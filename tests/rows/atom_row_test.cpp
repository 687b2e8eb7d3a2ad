#include "rows/atom_row.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "common/cif_check.hpp"

namespace refcif {
namespace {

struct Row {
  std::string text;
  AtomRowMend mend;
};

// The row of a line taken in chunks cut at `cuts`, each written into exactly the room it needs.
Row write_row(std::string_view line, const std::vector<std::size_t>& cuts = {}) {
  AtomRowWriter writer;
  writer.start();
  Row row;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t end = k < cuts.size() ? std::min(cuts[k], line.size()) : line.size();
    const std::string_view chunk = line.substr(start, end - start);
    std::vector<char> out(AtomRowWriter::room_for(chunk.size()));
    row.text.append(out.data(), writer.take(chunk, out.data()));
    start = end;
  }
  std::vector<char> out(AtomRowWriter::FINISH_ROOM);
  row.text.append(out.data(), writer.finish(out.data()));
  row.mend = writer.mend();
  return row;
}

std::string filled(std::string text) {
  if (text.size() < 80) text.resize(80, ' ');
  return text;
}

TEST(CanStandBare, RefusesWhatCifReadersDoNotReadAsABareValue) {
  for (const std::string field : {"Na1", "0.5", "-0.25(3)", "?", ".", "x#y", "O'1", "O1'", "a\"b",
                                  "}x", "x]", "\\%A", "datum_1", "loops", "Uiso", "~"}) {
    EXPECT_TRUE(can_stand_bare(field)) << field;
  }
  for (const std::string field : {"",
                                  "#x",
                                  "'x",
                                  "\"x",
                                  ";x",
                                  "_x",
                                  "$x",
                                  "[x",
                                  "]x",
                                  "{x",
                                  "data_",
                                  "data_x",
                                  "DATA_x",
                                  "loop_",
                                  "Loop_x",
                                  "save_",
                                  "save_frame",
                                  "global_",
                                  "GLOBAL_x",
                                  "stop_",
                                  "stop_1",
                                  "\xC3\x85"
                                  "1",
                                  "a\x7F",
                                  "a\x01",
                                  "\xEF\xBF\xBD"}) {
    EXPECT_FALSE(can_stand_bare(field)) << field;
  }
}

TEST(NextField, SplitsAtBlanksAndTabs) {
  const std::string_view line = " \tNa1  4\t\ta \t";
  std::size_t position = 0;
  EXPECT_EQ(next_field(line, position), "Na1");
  EXPECT_EQ(next_field(line, position), "4");
  EXPECT_EQ(next_field(line, position), "a");
  EXPECT_EQ(next_field(line, position), "");
  EXPECT_EQ(next_field(line, position), "");
}

struct RowCase {
  std::string line;
  std::string row;  // before the fill to 80 columns
  std::uint64_t fields;
  std::uint8_t quoted;
  std::uint8_t not_numbers = 0;
};

const RowCase ROW_CASES[] = {
    // Eight bare fields: the line as it stands, its blanks, tabs and length kept.
    {"Na1 4 a 0 0 0 1 0.01", "Na1 4 a 0 0 0 1 0.01", 8, 0},
    {"  Na1\t4 a  0 0 0 1 0.01  ", "  Na1\t4 a  0 0 0 1 0.01  ", 8, 0},
    {"Fe1 4 c 0.123456 0.250000 0.987654 1.000000 0.006600 ",
     "Fe1 4 c 0.123456 0.250000 0.987654 1.000000 0.006600 ", 8, 0},
    {"Fe1  4  c  0.1234567890  0.2500000000  0.9876543210  1.0000000000  0.0066000000",
     "Fe1  4  c  0.1234567890  0.2500000000  0.9876543210  1.0000000000  0.0066000000", 8, 0},
    // Missing values.
    {"Na1 4 a 0 0 0 1", "Na1 4 a 0 0 0 1 ?", 7, 0},
    {"Na1 4 a 0 0 0 1\t ", "Na1 4 a 0 0 0 1\t  ?", 7, 0},
    {"Na1", "Na1 ? ? ? ? ? ? ?", 1, 0},
    // Fields after the eighth become a comment, the rest of the line as it stands.
    {"Na1 4 a 0 0 0 1 0.01 0.02", "Na1 4 a 0 0 0 1 0.01 # 0.02", 9, 0},
    {"Na1 4 a 0 0 0 1 0.01\t#x  'y ;z", "Na1 4 a 0 0 0 1 0.01\t# #x  'y ;z", 11, 0},
    // Fields that cannot stand bare are quoted.
    {"#Na1 4 a 0 0 0 1 0.01", "'#Na1' 4 a 0 0 0 1 0.01", 8, 0b1},
    {";Na1 4 a 0 0 0 1 0.01", "';Na1' 4 a 0 0 0 1 0.01", 8, 0b1},
    {"'O1 4 \"a _x $y [z ]w {v", "''O1' 4 '\"a' '_x' '$y' '[z' ']w' '{v'", 8, 0b11111101},
    {"O1 data_x loop_ save_ global_ stop_ 1 2", "O1 'data_x' 'loop_' 'save_' 'global_' 'stop_' 1 2",
     8, 0b111110},
    {"\xC3\x85"
     "1 4 a 0 0 0 1 0.01",
     "'\xC3\x85"
     "1' 4 a 0 0 0 1 0.01",
     8, 0b1},
    {"C1 4 a 0 0 0 1 0.01\xEF\xBF\xBD", "C1 4 a 0 0 0 1 '0.01\xEF\xBF\xBD'", 8, 0b10000000},
    // gemmi ends a quoted value at its delimiter followed by "#": such a field takes the other
    // one, and one that holds both pairs keeps the apostrophes (no one-line quoting is safe).
    {"'#1 4 a 0 0 0 1 _x'#\"", "\"'#1\" 4 a 0 0 0 1 \"_x'#\"\"", 8, 0b10000001},
    {"#a'#b\"#c 4 a 0 0 0 1 0.01", "'#a'#b\"#c' 4 a 0 0 0 1 0.01", 8, 0b1},
    // Several mends at once.
    {"#Cl1 4 b 0.5", "'#Cl1' 4 b 0.5 ? ? ? ?", 4, 0b1},
    // Values in the number columns that are no number are written as they stand, and noted;
    // CIF's numbers of every form, and ? and ., are numbers. A quoted value is noted as quoted.
    {"Na1 4 a 1/2 1/2 1/2 1 0.01", "Na1 4 a 1/2 1/2 1/2 1 0.01", 8, 0, 0b111000},
    {"Na1 4 a .5 -0.25(3) 5. +1E-2 ?", "Na1 4 a .5 -0.25(3) 5. +1E-2 ?", 8, 0, 0},
    {"Na1 4 a 0 0 0 . 0.01 x", "Na1 4 a 0 0 0 . 0.01 # x", 9, 0, 0},
    {"Na1 4 a 1.2.3 - -. 0,5 1e", "Na1 4 a 1.2.3 - -. 0,5 1e", 8, 0, 0b11111000},
    {"Na1 4 a x #y 0 1", "Na1 4 a x '#y' 0 1 ?", 7, 0b10000, 0b1000},
};

TEST(AtomRowWriter, WritesEightBareFieldsAsTheyStandAndMendsAnyOtherLine) {
  for (const RowCase& c : ROW_CASES) {
    const Row row = write_row(c.line);
    EXPECT_EQ(row.text, filled(c.row)) << c.line;
    EXPECT_EQ(row.mend.field_count, c.fields) << c.line;
    EXPECT_EQ(row.mend.quoted_fields, c.quoted) << c.line;
    EXPECT_EQ(row.mend.number_faults, c.not_numbers) << c.line;
    EXPECT_EQ(row.mend.mended(), c.line != c.row) << c.line;
  }
}

// With a ninth value (the element of an explicit output) the row ends with it, without the blank
// fill, and a comment follows it.
TEST(AtomRowWriter, EndsTheRowWithANinthValueBeforeAnyComment) {
  struct NinthCase {
    std::string_view line;
    std::string_view row;
  };
  const NinthCase cases[] = {
      {"Na1 4 a 0 0 0 1 0.01", "Na1 4 a 0 0 0 1 0.01 Na"},
      {"Na1 4 a 0 0 0 1 0.01      ", "Na1 4 a 0 0 0 1 0.01 Na"},
      {"Na1 4 a 0 0 0 1", "Na1 4 a 0 0 0 1 ? Na"},
      {"Na1 4 a 0 0 0 1 0.01 extra words", "Na1 4 a 0 0 0 1 0.01 Na # extra words"},
      {"#X 4 a 0 0 0 1 0.01", "'#X' 4 a 0 0 0 1 0.01 Na"},
  };
  for (const NinthCase& c : cases) {
    AtomRowWriter writer;
    writer.set_ninth_value("Na");
    std::vector<char> out(AtomRowWriter::room_for(c.line.size()) + AtomRowWriter::FINISH_ROOM);
    EXPECT_EQ(std::string(out.data(), writer.write_line(c.line, out.data())), c.row) << c.line;
  }
}

TEST(AtomRowWriter, GivesTheSameRowWhereverTheChunksSplit) {
  for (const RowCase& c : ROW_CASES) {
    const Row whole = write_row(c.line);
    AtomRowWriter writer;
    std::vector<char> out(AtomRowWriter::room_for(c.line.size()) + AtomRowWriter::FINISH_ROOM);
    EXPECT_EQ(std::string(out.data(), writer.write_line(c.line, out.data())), whole.text) << c.line;
    EXPECT_EQ(writer.mend().field_count, whole.mend.field_count) << c.line;
    EXPECT_EQ(writer.mend().quoted_fields, whole.mend.quoted_fields) << c.line;
    EXPECT_EQ(writer.mend().number_faults, whole.mend.number_faults) << c.line;
    EXPECT_EQ(writer.mend().first_fault.view(), whole.mend.first_fault.view()) << c.line;
    for (std::size_t a = 0; a <= c.line.size(); ++a) {
      for (std::size_t b = a; b <= c.line.size(); ++b) {
        const Row chunked = write_row(c.line, {a, b});
        EXPECT_EQ(chunked.text, whole.text) << c.line << " cut at " << a << " and " << b;
        EXPECT_EQ(chunked.mend.field_count, whole.mend.field_count);
        EXPECT_EQ(chunked.mend.quoted_fields, whole.mend.quoted_fields);
        EXPECT_EQ(chunked.mend.number_faults, whole.mend.number_faults);
      }
    }
  }
}

// A field too long to hold is quoted unexamined, however it arrives; one that just fits is
// examined whole, even when its one bad byte comes in the last chunk.
TEST(AtomRowWriter, QuotesAFieldLongerThanItsHoldWhateverTheChunks) {
  const std::string longest(AtomRowWriter::FIELD_HOLD, '7');
  const std::string too_long(AtomRowWriter::FIELD_HOLD + 1, '7');
  const std::string tail = " 4 a 0 0 0 1 0.01";
  for (const std::vector<std::size_t>& cuts :
       {std::vector<std::size_t>{}, {1}, {100, 4000}, {AtomRowWriter::FIELD_HOLD}}) {
    EXPECT_EQ(write_row(longest + tail, cuts).text, longest + tail);
    AtomRowWriter writer;
    std::vector<char> out(AtomRowWriter::room_for(too_long.size() + tail.size()) +
                          AtomRowWriter::FINISH_ROOM);
    EXPECT_EQ(std::string(out.data(), writer.write_line(too_long + tail, out.data())),
              "'" + too_long + "'" + tail);
    EXPECT_EQ(write_row(too_long + tail, cuts).text, "'" + too_long + "'" + tail);
    EXPECT_EQ(write_row(too_long + tail, cuts).mend.quoted_fields, 0b1);
    EXPECT_EQ(write_row(tail + " " + too_long, cuts).text,
              tail + " '" + too_long + "'");  // the last field, ended by the line end
    const std::string late_bad = std::string(4000, '7') + "\xC3\x85";
    EXPECT_EQ(write_row(late_bad + tail, cuts).text, "'" + late_bad + "'" + tail);
  }
}

// The rows of hostile lines under the loop header read as a well-formed loop of eight columns.
TEST(AtomRowWriter, RowsMakeAWellFormedLoop) {
  std::string cif = "data_t\nloop_\n_a\n_b\n_c\n_d\n_e\n_f\n_g\n_h\n";
  for (const RowCase& c : ROW_CASES) cif += write_row(c.line).text + "\n";
  EXPECT_FALSE(check_cif(cif)) << check_cif(cif).what << " at line " << check_cif(cif).line;
}

TEST(Describe, SaysWhatWasMendedAndWhatIsNoNumber) {
  const struct {
    std::uint64_t fields;
    std::uint8_t quoted;
    std::uint8_t not_numbers;
    std::string_view first;
    const char* text;
  } cases[] = {
      {8, 0, 0, "", ""},
      {7, 0, 0, "", "atom line has 7 fields, not 8; '?' written for the missing"},
      {1, 0, 0, "", "atom line has 1 field, not 8; '?' written for the missing"},
      {12, 0, 0, "",
       "atom line has 12 fields, not 8; the fields after the eighth written as a comment"},
      {8, 0b1, 0, "", "atom line field 1 cannot stand bare in a CIF loop; written quoted"},
      {8, 0b10100, 0, "",
       "atom line fields 3 and 5 cannot stand bare in a CIF loop; written quoted"},
      {8, 0b10000101, 0, "",
       "atom line fields 1, 3 and 8 cannot stand bare in a CIF loop; written quoted"},
      {5, 0b1, 0, "",
       "atom line has 5 fields, not 8; '?' written for the missing; field 1 cannot "
       "stand bare in a CIF loop; written quoted"},
      {18446744073709551615u, 0b11111111, 0, "",
       "atom line has 18446744073709551615 fields, not 8; the fields after the eighth written as "
       "a comment; fields 1, 2, 3, 4, 5, 6, 7 and 8 cannot stand bare in a CIF loop; written "
       "quoted"},
      // Values that are no number, by their columns' names; a fraction says how to write it.
      {8, 0, 0b1000, "1/2",
       "atom line x '1/2' is not a number to a CIF reader; write fractions as decimals"},
      {8, 0, 0b10000000, "0,012",
       "atom line displacement '0,012' is not a number to a CIF reader; write a decimal point"},
      {8, 0, 0b10000000, "0,0,1", "atom line displacement '0,0,1' is not a number to a CIF reader"},
      {8, 0, 0b111000, "1/3",
       "atom line x, y and z are not numbers to a CIF reader (x is '1/3'); write fractions as "
       "decimals"},
      {8, 0, 0b11000000, "n/a",
       "atom line occupancy and displacement are not numbers to a CIF reader (occupancy is "
       "'n/a')"},
      {7, 0, 0b100000, "half",
       "atom line has 7 fields, not 8; '?' written for the missing; z 'half' is not a number to a "
       "CIF reader"},
      {8, 0, 0b1000, "0.12345678901234567890123456789",
       "atom line x '0.1234567890123456789012...' is not a number to a CIF reader"},
  };
  for (const auto& c : cases) {
    AtomRowMend mend;
    mend.field_count = c.fields;
    mend.quoted_fields = c.quoted;
    if (c.not_numbers != 0) {
      mend.note_number_fault(static_cast<std::size_t>(std::countr_zero(c.not_numbers)), c.first);
      mend.number_faults = c.not_numbers;
    }
    EXPECT_EQ(describe(mend).view(), c.text);
  }
}

}  // namespace
}  // namespace refcif
