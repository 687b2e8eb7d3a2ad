#include "run/slip_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace refcif {
namespace {

struct Warning {
  InputLocation where;
  std::string text;
  std::string label;
};

struct Warnings final : WarningSink {
  void warn(InputLocation where, std::string_view text, std::string_view label) override {
    list.push_back({where, std::string(text), std::string(label)});
  }
  std::vector<Warning> list;
};

// The records from the reader's place to the end.
std::vector<std::string> rest_of(RecordReader& reader) {
  std::vector<std::string> records;
  while (reader.begin_record() == RecordStart::record) {
    std::string record;
    for (int c; (c = reader.get()) >= 0;) record += static_cast<char>(c);
    records.push_back(record);
  }
  return records;
}

// The line after which the check looks ahead is read first, as the copy of atom lines reads it.
TEST(SlipChecks, ABlockHeadAfterAnAtomLineIsTheBlankLineMissing) {
  struct Case {
    const char* name;
    std::string after;  // the lines after the one that cannot be an atom row
    bool head;
  };
  const Case cases[] = {
      {"a formula and six cell numbers", "Si O2\n4.9134 4.9134 5.4052 90 90 120\nP 32 2 1\n", true},
      {"the cell on two lines", "Si O2\r\n4.9134 4.9134 5.4052\r\n90 90 120\r\nP 32 2 1\r\n", true},
      {"atom lines", "Cl1 4 b 0.5 0.5 0.5 1 0.01\nNa2 4 a 0 0 0 1 0.01\n", false},
      // An atom line wrapped in two: "Cl1 4 b" reads as a formula (Cl14 B), but five numbers
      // make no cell.
      {"wrapped atom lines", "Cl1 4 b\n0.5 0.5 0.5 1 0.01\n", false},
      {"six numbers of no cell", "Na Cl\n5.64 5.64 5.64 90 200 90\n", false},
      {"a formula, then the end of the block", "Na Cl\n\nNext\n", false},
      {"a formula, then the end of the input", "Na Cl\n", false},
      {"a cell line longer than is looked at",
       "Na Cl\n5 5 5 90 90 90" + std::string(300, ' ') + "\n", false},
  };
  for (const Case& c : cases) {
    const std::string bytes = "Quartz\n" + c.after;
    RecordReader reader(bytes);
    ASSERT_EQ(reader.begin_record(), RecordStart::record);
    Warnings warnings;
    SlipChecks checks(warnings);
    EXPECT_EQ(checks.in_block_head(reader, 1, "new7000001"), c.head) << c.name;
    EXPECT_EQ(warnings.list.size(), c.head ? 1u : 0u) << c.name;
    // The reading goes on where it was.
    RecordReader fresh(bytes);
    ASSERT_EQ(fresh.begin_record(), RecordStart::record);
    EXPECT_EQ(rest_of(reader), rest_of(fresh)) << c.name;
  }
  // One warning stands for the head: its title, formula, cell and space-group lines.
  const std::string bytes =
      "Quartz\nSi O2\n4.9 4.9 5.4 90 90 120\nP 32 2 1\nQz\nSi O2\n4 4 4 90 90 90\n";
  RecordReader reader(bytes);
  Warnings warnings;
  SlipChecks checks(warnings);
  std::vector<bool> heads;
  for (std::uint64_t line = 1; line <= 5; ++line) {
    ASSERT_EQ(reader.begin_record(), RecordStart::record);
    heads.push_back(checks.in_block_head(reader, line, "new7000001"));
  }
  EXPECT_EQ(heads, (std::vector<bool>{true, true, true, true, true}));
  ASSERT_EQ(warnings.list.size(), 2u);
  EXPECT_EQ(warnings.list[0].where.line, 1u);
  EXPECT_EQ(warnings.list[1].where.line, 5u);
  EXPECT_EQ(warnings.list[0].text,
            "a new block seems to begin here, its formula and cell numbers below: is the blank "
            "line before it missing?");
}

// After a title taken as the default from a second blank line: the block read a line late, or
// a block whose title is blank, which reads in place.
TEST(SlipChecks, ABlankLineTooManyPutsTheBlockALineLate) {
  struct Case {
    const char* name;
    std::string after;
    bool late;
  };
  const Case cases[] = {
      {"title, formula, cell", "Zincite\nZn O\n3.2498 3.2498 5.2066 90 90 120\nP 63 m c\n", true},
      {"the cell on two lines", "Zincite\nZn O\n3.2498 3.2498 5.2066\n90 90 120\n", true},
      {"a blank title: formula and cell in place", "Zn O\n3.2498 3.2498 5.2066 90 90 120\nP 1\n",
       false},
      {"the cell in place on two lines", "Zn O\n3.2 3.2 5.2\n90 90 120\nP 1\n", false},
      {"a title longer than is looked at",
       std::string(4000, 't') + "\nZn O\n3.2498 3.2498 5.2066 90 90 120\n", false},
      {"the end of the input", "Zincite\nZn O\n", false},
  };
  for (const Case& c : cases) {
    RecordReader reader(c.after);
    Warnings warnings;
    SlipChecks checks(warnings);
    checks.check_blank_title(reader, 9, "new7000002");
    EXPECT_EQ(warnings.list.size(), c.late ? 1u : 0u) << c.name;
    RecordReader fresh(c.after);
    EXPECT_EQ(rest_of(reader), rest_of(fresh)) << c.name;
  }
}

TEST(SlipChecks, AFormulaLineCutAt80CharactersSaysWhatIsLost) {
  const std::string pargasite =
      "Na0.52 K0.35 Ca1.85 Mg2.87 Fe1.42 Al1.53 Ti0.21 Si6.35 O22 F0.15 Mn0.05 Cl0.02 H1.32";
  const std::string eighty = pargasite.substr(0, 80);
  struct Case {
    std::string line;
    std::uint64_t column;  // 0 for no warning
    std::string text;
  };
  const Case cases[] = {
      {eighty, 0, ""},
      {eighty + std::string(20, ' ') + "\t", 0, ""},
      {pargasite, 80,
       "formula line is longer than 80 characters, and cut there: 'H1.32' is read as 'H'"},
      {eighty.substr(0, 74) + " Cl0.02 H1.32", 76,
       "formula line is longer than 80 characters, and cut there: 'Cl0.02' is read as 'Cl0.0', "
       "and 'H1.32' after it is not read"},
      {"Na Cl" + std::string(75, ' ') + "  O2 ", 83,
       "formula line is longer than 80 characters: 'O2' after column 80 is not read"},
      // A character of two bytes across the cut: none of it is read.
      {"Na Cl" + std::string(74, ' ') + "\xC3\x85x", 80,
       "formula line is longer than 80 characters, and cut there: '\xC3\x85x' is not read"},
  };
  for (const Case& c : cases) {
    for (const std::string_view end : {"\n", "\r\n", ""}) {
      Warnings warnings;
      SlipChecks checks(warnings);
      const std::string record = c.line + std::string(end);
      checks.check_formula_line(record, record.size(), 2, "new7000001");
      ASSERT_EQ(warnings.list.size(), c.column == 0 ? 0u : 1u) << c.line;
      if (c.column == 0) continue;
      EXPECT_EQ(warnings.list[0].where.line, 2u);
      EXPECT_EQ(warnings.list[0].where.column, c.column) << c.line;
      EXPECT_EQ(warnings.list[0].text, c.text);
    }
  }
  // A line longer than the reader keeps behind it: only its length is known.
  Warnings warnings;
  SlipChecks checks(warnings);
  checks.check_formula_line(std::string(4096, 'C') + "\n", 5001, 2, "new7000001");
  ASSERT_EQ(warnings.list.size(), 1u);
  EXPECT_EQ(warnings.list[0].text, "formula line has 5000 characters; only the first 80 are read");
}

TEST(SlipChecks, DecimalCommasAtTheirNumberAndTheRestOfTheInput) {
  Warnings warnings;
  SlipChecks checks(warnings);
  const std::string cell = "5 5 5\n90 90,5 90\n";
  EXPECT_TRUE(checks.check_decimal_commas(cell, cell.size(), 3, "new7000001"));
  ASSERT_EQ(warnings.list.size(), 1u);
  EXPECT_EQ(warnings.list[0].where.line, 4u);
  EXPECT_EQ(warnings.list[0].where.column, 4u);
  EXPECT_EQ(warnings.list[0].text,
            "cell numbers with decimal commas: '90,5' is read as 90 and 5; write 90.5");
  // Lines longer than the reader keeps behind them are not judged.
  EXPECT_FALSE(checks.check_decimal_commas(cell, cell.size() + 1, 3, "new7000001"));

  checks.check_space_group("Na1 4 a 0 0 0 1 0.01", 5, "new7000001");
  checks.check_space_group("P 1 21/c 1", 5, "new7000001");
  checks.no_atom_lines(5, "new7000001");
  checks.no_block(0);
  ASSERT_EQ(warnings.list.size(), 4u);
  EXPECT_EQ(warnings.list[1].text,
            "space-group line reads as an atom row: the space-group line seems to be missing");
  EXPECT_EQ(warnings.list[3].where.line, 1u);  // the first line, of an empty input too
  EXPECT_EQ(warnings.list[3].label, "");
}

}  // namespace
}  // namespace refcif
