#include "symmetry/space_group_setting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refcif {
namespace {

std::vector<std::string> candidate_names(std::string_view symbol) {
  const SettingCandidates candidates = find_setting_candidates(symbol);
  std::vector<std::string> names;
  for (int i = 0; i < candidates.count; ++i) {
    names.emplace_back(setting_name(candidates.settings[i]).view());
  }
  return names;
}

using Names = std::vector<std::string>;

// Expected settings from the International Tables' lists of settings; the default (the one a
// plain table lookup gives) comes first.
TEST(SettingCandidates, SymbolsToTheSettingsTheyMayMean) {
  const struct {
    std::string symbol;
    Names names;
  } cases[] = {
      // A symbol that names one setting.
      {"F m -3 m", {"F m -3 m"}},
      {"P b n m", {"P b n m"}},
      {"P 1 21/c 1", {"P 1 21/c 1"}},
      {"P 1 1 21/n", {"P 1 1 21/n"}},
      {"C -1", {"C -1"}},
      {"I -1", {"I -1"}},
      {"C m c a", {"C m c a"}},
      {"C m c e", {"C m c a"}},
      {"P 63 m c", {"P 63 m c"}},
      // Two origin choices.
      {"F d -3 m", {"F d -3 m:1", "F d -3 m:2"}},
      {"P n -3 m", {"P n -3 m:1", "P n -3 m:2"}},
      {"I 41/a m d", {"I 41/a m d:1", "I 41/a m d:2"}},
      {"I 41/a", {"I 41/a:1", "I 41/a:2"}},
      {"P 4/n m m", {"P 4/n m m:1", "P 4/n m m:2"}},
      {"P n n n", {"P n n n:1", "P n n n:2"}},
      // Hexagonal and rhombohedral axes.
      {"R -3 m", {"R -3 m:H", "R -3 m:R"}},
      {"R 3", {"R 3:H", "R 3:R"}},
      {"R -3 c:H", {"R -3 c:H"}},
      {"R -3 m:R", {"R -3 m:R"}},
      {"H -3 m", {"R -3 m:H"}},
      // Short monoclinic symbols on each unique axis the group allows.
      {"P 21/m", {"P 1 21/m 1", "P 1 1 21/m", "P 21/m 1 1"}},
      {"P 21/c", {"P 1 21/c 1", "P 21/c 1 1"}},
      // An n glide: the glide that the unique axis c allows is n alone.
      {"P 2/n", {"P 1 2/n 1", "P 1 1 2/n", "P 2/n 1 1"}},
      {"P n", {"P 1 n 1", "P 1 1 n", "P n 1 1"}},
      {"C 2/c", {"C 1 2/c 1", "C 2/c 1 1"}},
      {"P 2", {"P 1 2 1", "P 1 1 2", "P 2 1 1"}},
      {"P m", {"P 1 m 1", "P 1 1 m", "P m 1 1"}},
      {"B 2", {"B 1 1 2", "B 2 1 1"}},  // gemmi reads B 2 as B 1 1 2, as the PDB does
      // An explicit choice names one setting.
      {"F d -3 m :2", {"F d -3 m:2"}},
      {"F d -3 m:1", {"F d -3 m:1"}},
      // Blanks and case as gemmi forgives them.
      {"P21/c", {"P 1 21/c 1", "P 21/c 1 1"}},
      {"p 21/c", {"P 1 21/c 1", "P 21/c 1 1"}},
      {"  P_21/c\t", {"P 1 21/c 1", "P 21/c 1 1"}},
      {"Fd-3m:2", {"F d -3 m:2"}},
      {"f D -3 M : 2", {"F d -3 m:2"}},
      {"r -3 c:h", {"R -3 c:H"}},
      {"p b n m", {"P b n m"}},
      // The old cubic symbols without the bar.
      {"P m 3 m", {"P m -3 m"}},
      {"Pm3m", {"P m -3 m"}},
      {"F d 3 m", {"F d -3 m:1", "F d -3 m:2"}},
      {"I a 3 d", {"I a -3 d"}},
      {"P a 3", {"P a -3"}},
      {"P n 3 n", {"P n -3 n:1", "P n -3 n:2"}},
      // Full symbols.
      {"P 21/b 21/n 21/m", {"P b n m"}},
      {"P 4/m 2/m 2/m", {"P 4/m m m"}},
      {"F 4/m -3 2/m", {"F m -3 m"}},
      {"F 41/d -3 2/m", {"F d -3 m:1", "F d -3 m:2"}},
      {"F 41/d -3 2/m :2", {"F d -3 m:2"}},
      {"P 63/m 2/m 2/c", {"P 63/m m c"}},
      {"R -3 2/m", {"R -3 m:H", "R -3 m:R"}},
      // Hall symbols.
      {"-P 2ybc", {"P 1 21/c 1"}},
      {"-F 4vw 2vw 3", {"F d -3 m:2"}},
      {" -p  2YB ", {"P 1 21/m 1"}},
      {"P 2 2", {"P 2 2 2"}},
      // No table knows these.
      {"", {}},
      {"   ", {}},
      {"X 9", {}},
      {"P 5", {}},
      {"14", {}},
      {"F d -3 m:3", {}},
      {"F d -3 m:", {}},
      {"F d -3 m:12", {}},
      {"P 21/c:1", {}},
      {":2", {}},
      {"H 3:R", {}},
      {"-P 2ybq", {}},
      {std::string(81, 'P'), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(candidate_names(c.symbol), c.names) << "'" << c.symbol << "'";
}

TEST(SettingCandidates, NumberHallAndAxesOfASetting) {
  const struct {
    std::string symbol;
    int number;
    std::string hall;
    SettingAxes axes;
  } cases[] = {
      {"F m -3 m", 225, "-F 4 2 3", SettingAxes::free},
      {"F d -3 m:2", 227, "-F 4vw 2vw 3", SettingAxes::free},
      {"R -3 m:H", 166, "-R 3 2\"", SettingAxes::hexagonal},
      {"R -3 m:R", 166, "-P 3* 2", SettingAxes::rhombohedral},
      {"P 63 m c", 186, "P 6c -2c", SettingAxes::hexagonal},
      {"P 21/m 1 1", 11, "-P 2xa", SettingAxes::unique_a},
      {"P 1 21/c 1", 14, "-P 2ybc", SettingAxes::unique_b},
      {"P 1 1 21/m", 11, "-P 2c", SettingAxes::unique_c},
      {"C 1 1 2", 3, "C 2", SettingAxes::unique_c},  // P 1 1 2 in a doubled cell
      {"C -1", 2, "-C 1", SettingAxes::free},
      {"P b n m", 62, "-P 2c 2ab", SettingAxes::free},
  };
  for (const auto& c : cases) {
    const SettingCandidates candidates = find_setting_candidates(c.symbol);
    ASSERT_EQ(candidates.count, 1) << c.symbol;
    const SpaceGroupSetting setting = candidates.settings[0];
    EXPECT_EQ(setting_name(setting).view(), c.symbol);
    EXPECT_EQ(setting_number(setting), c.number) << c.symbol;
    EXPECT_EQ(setting_hall(setting), c.hall) << c.symbol;
    EXPECT_EQ(setting_axes(setting), c.axes) << c.symbol;
  }
}

}  // namespace
}  // namespace refcif
