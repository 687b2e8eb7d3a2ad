#include "run/formula_echo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "support/scratch_files.hpp"

namespace refcif {
namespace {

constexpr const char* HEADING = " Chemical formula::\r\n";
constexpr const char* HINT =
    " \r\n"
    " :: Blanks must separate element fields,\r\n"
    " :: no blanks between element and index, eg P (C H3)3\r\n";

// The console and the diagnostics file as two files, or as one file written through both units
// with a shared position, which shows the order of their records.
class FormulaEcho : public testing::Test {
 protected:
  void SetUp() override {
    connect(console_, console_path_, ConnectMode::write);
    connect(diagnostics_, diagnostics_path_, ConnectMode::write);
  }

  void TearDown() override {
    close(console_);
    close(diagnostics_);
  }

  // Sends the diagnostics unit's records into the console's file, at the same position.
  void share_one_file() {
    close(diagnostics_);
    diagnostics_.kind = UnitKind::file;
    diagnostics_.connected = true;
    diagnostics_.read_only = false;
    diagnostics_.handle = ::dup(static_cast<int>(console_.handle));
    ASSERT_GE(diagnostics_.handle, 0);
  }

  FormulaStatus echo_parsed(const std::string& formula, TextUnit* console) {
    LineText text;
    text.assign(formula);
    std::array<FormulaEntry, FORMULA_MAX_ENTRIES> entries;
    const FormulaStatus status = parse_formula(text, entries);
    echo_formula(console, diagnostics_, entries, status);
    return status;
  }
  FormulaStatus echo_parsed(const std::string& formula) { return echo_parsed(formula, &console_); }

  std::string console() const { return test_support::read_file(console_path_); }
  std::string diagnostics() const { return test_support::read_file(diagnostics_path_); }

  test_support::ScratchDir scratch_;
  std::string console_path_ = scratch_.file("console.con");
  std::string diagnostics_path_ = scratch_.file("diagnostics.err");
  TextUnit console_{CONSOLE_OUTPUT_UNIT};
  TextUnit diagnostics_{26};
};

TEST_F(FormulaEcho, WritesHeadingAndEntriesToConsoleThenFile) {
  share_one_file();
  ASSERT_EQ(echo_parsed("C6 H12 O6"), 3);
  const std::string records = std::string(HEADING) + "C    6.00 H   12.00 O    6.00\r\n";
  EXPECT_EQ(console(), records + records);
}

TEST_F(FormulaEcho, EntryRecordsByFormula) {
  struct Case {
    const char* formula;
    const char* record;
  };
  const Case cases[] = {
      {"Fe0.5 O", "O    1.00 Fe   0.50"},
      {"C0.125 H0.375", "C    0.12 H    0.38"},  // halfway cases to the even decimal
      {"CO", "Co   1.00"},
      {"C1000 H999.994 O999.996", "C  ****** H  999.99 O  ******"},
      {"U O2 (N O3)2 (H2 O)6", "H   12.00 O   14.00 N    2.00 U    1.00"},
  };
  for (const Case& c : cases) {
    const std::string before = console();
    ASSERT_GT(echo_parsed(c.formula), 0) << c.formula;
    EXPECT_EQ(console().substr(before.size()), std::string(HEADING) + c.record + "\r\n")
        << c.formula;
  }
  EXPECT_EQ(diagnostics(), console());
}

TEST_F(FormulaEcho, EchoesTheFirstTwentyFourOfTwentySixEntries) {
  ASSERT_EQ(echo_parsed("B C D F H I K N O P S T U V W Y Ag Al Ba Be Ca Cd Fe Ga He Li"), 26);
  const std::string entries =
      "C    1.00 H    1.00 O    1.00 N    1.00 S    1.00 P    1.00 Ag   1.00 Al   1.00 "
      "B    1.00 Ba   1.00 Be   1.00 Ca   1.00 Cd   1.00 D    1.00 F    1.00 Fe   1.00 "
      "Ga   1.00 He   1.00 I    1.00 K    1.00 Li   1.00 T    1.00 U    1.00 V    1.00";
  ASSERT_EQ(entries.size(), 239u);
  EXPECT_EQ(console(), std::string(HEADING) + entries + "\r\n");
  EXPECT_EQ(diagnostics(), console());
}

TEST_F(FormulaEcho, LayoutHintAlternatesConsoleAndFile) {
  share_one_file();
  ASSERT_EQ(echo_parsed("H2O"), FORMULA_LAYOUT_BROKEN);
  EXPECT_EQ(console(),
            " \r\n \r\n"
            " :: Blanks must separate element fields,\r\n"
            " :: Blanks must separate element fields,\r\n"
            " :: no blanks between element and index, eg P (C H3)3\r\n"
            " :: no blanks between element and index, eg P (C H3)3\r\n");
}

TEST_F(FormulaEcho, LayoutHintInEachFile) {
  ASSERT_EQ(echo_parsed("H2O"), FORMULA_LAYOUT_BROKEN);
  EXPECT_EQ(console(), HINT);
  EXPECT_EQ(diagnostics(), HINT);
}

TEST_F(FormulaEcho, WritesNothingForOtherStatuses) {
  for (const char* formula : {"", "2", "C-H", "CH3", "(C H", "C1.5.5"}) {
    EXPECT_LE(echo_parsed(formula), 0) << formula;
  }
  const std::vector<FormulaEntry> none;
  echo_formula(&console_, diagnostics_, none, FORMULA_TOO_MANY_ELEMENTS);
  EXPECT_EQ(console(), "");
  EXPECT_EQ(diagnostics(), "");
}

TEST_F(FormulaEcho, WithoutConsoleWritesTheFileOnly) {
  ASSERT_EQ(echo_parsed("C6 H12 O6", nullptr), 3);
  ASSERT_EQ(echo_parsed("H2O", nullptr), FORMULA_LAYOUT_BROKEN);
  EXPECT_EQ(console(), "");
  EXPECT_EQ(diagnostics(), std::string(HEADING) + "C    6.00 H   12.00 O    6.00\r\n" + HINT);
}

TEST_F(FormulaEcho, CountsBeyondSinglePrecision) {
  // An infinite count is too wide for its field; a NaN one (0 times an infinite multiplier) fits.
  ASSERT_EQ(echo_parsed("C" + std::string(39, '9')), 1);
  ASSERT_EQ(echo_parsed("(H0)" + std::string(39, '9')), 1);
  EXPECT_EQ(console(), std::string(HEADING) + "C  ******\r\n" + HEADING + "H   NaN  \r\n");
}

}  // namespace
}  // namespace refcif
