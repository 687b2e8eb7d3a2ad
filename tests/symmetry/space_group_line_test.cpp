#include "symmetry/space_group_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refcif {
namespace {

using Names = std::vector<std::string>;

Names names_of(const SettingCandidates& candidates) {
  Names names;
  for (int i = 0; i < candidates.count; ++i) {
    names.emplace_back(setting_name(candidates.settings[i]).view());
  }
  return names;
}

// The settings of group 14 as the International Tables list them: unique axis b, c and a, each in
// cell choices 1 to 3.
const Names GROUP_14 = {"P 1 21/c 1", "P 1 21/n 1", "P 1 21/a 1", "P 1 1 21/a", "P 1 1 21/n",
                        "P 1 1 21/b", "P 21/b 1 1", "P 21/n 1 1", "P 21/c 1 1"};

TEST(SpaceGroupLine, NumbersSymbolsAndBoth) {
  const struct {
    std::string line;
    Names names;
    int number;
    int symbol_number;
    std::string symbol;
  } cases[] = {
      // A number alone names every setting of its group, in the table's order.
      {"14", GROUP_14, 14, 0, ""},
      {"  14\t", GROUP_14, 14, 0, ""},
      {"No. 14", GROUP_14, 14, 0, ""},
      {"No.14", GROUP_14, 14, 0, ""},
      {"no. 14", GROUP_14, 14, 0, ""},
      {"NO 14", GROUP_14, 14, 0, ""},
      {"(No. 14)", GROUP_14, 14, 0, ""},
      {"225", {"F m -3 m"}, 225, 0, ""},
      {"88", {"I 41/a:1", "I 41/a:2"}, 88, 0, ""},
      {"166", {"R -3 m:H", "R -3 m:R"}, 166, 0, ""},
      {"230", {"I a -3 d"}, 230, 0, ""},
      // Only the International Tables' settings: no other centring, no shifted origin.
      {"1", {"P 1"}, 1, 0, ""},
      {"2", {"P -1"}, 2, 0, ""},
      {"18", {"P 21 21 2", "P 2 21 21", "P 21 2 21"}, 18, 0, ""},
      // A symbol and its number: the symbol's settings.
      {"P 21/c (No. 14)", {"P 1 21/c 1", "P 21/c 1 1"}, 14, 14, "P 21/c"},
      {"P 21/c(14)", {"P 1 21/c 1", "P 21/c 1 1"}, 14, 14, "P 21/c"},
      {"F d -3 m (No. 227)", {"F d -3 m:1", "F d -3 m:2"}, 227, 227, "F d -3 m"},
      {"P 21/c (No. 15)", {"P 1 21/c 1", "P 21/c 1 1"}, 15, 14, "P 21/c"},
      // A symbol no table knows, with a number: the number's.
      {"P 21/x (No. 14)", GROUP_14, 14, 0, "P 21/x"},
      // A symbol alone.
      {"F d -3 m", {"F d -3 m:1", "F d -3 m:2"}, 0, 227, "F d -3 m"},
      {"-P 2ybc", {"P 1 21/c 1"}, 0, 14, "-P 2ybc"},
      // No number: out of range, not a whole number, or more than the number.
      {"0", {}, 0, 0, "0"},
      {"231", {}, 0, 0, "231"},
      {"0014", {}, 0, 0, "0014"},
      {"14.0", {}, 0, 0, "14.0"},
      {"No.", {}, 0, 0, "No."},
      {"No. 14a", {}, 0, 0, "No. 14a"},
      {"Nr. 14", {}, 0, 0, "Nr. 14"},
      {"P 21/c (No. 231)", {}, 0, 0, "P 21/c (No. 231)"},
      {"", {}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const SpaceGroupLine read = read_space_group_line(c.line);
    EXPECT_EQ(names_of(read.candidates), c.names) << "'" << c.line << "'";
    EXPECT_EQ(read.number, c.number) << "'" << c.line << "'";
    EXPECT_EQ(read.symbol_number, c.symbol_number) << "'" << c.line << "'";
    EXPECT_EQ(read.symbol_length, c.symbol.size()) << "'" << c.line << "'";
  }
}

// Every group number names its settings, no more than a block may hold, each of them of that
// number and named back to itself by the name the CIF gets.
TEST(SpaceGroupLine, EveryNumberNamesItsSettings) {
  int most = 0;
  for (int number = 1; number <= 230; ++number) {
    const SettingCandidates settings = settings_of_number(number);
    ASSERT_GE(settings.count, 1) << number;
    most = std::max(most, settings.count);
    for (int i = 0; i < settings.count; ++i) {
      EXPECT_EQ(setting_number(settings.settings[i]), number);
      const SettingCandidates named =
          find_setting_candidates(setting_name(settings.settings[i]).view());
      ASSERT_EQ(named.count, 1) << setting_name(settings.settings[i]).view();
      EXPECT_EQ(named.settings[0], settings.settings[i]);
    }
  }
  EXPECT_EQ(most, MAX_SETTING_CANDIDATES);
  EXPECT_EQ(settings_of_number(0).count, 0);
  EXPECT_EQ(settings_of_number(231).count, 0);
}

}  // namespace
}  // namespace refcif
