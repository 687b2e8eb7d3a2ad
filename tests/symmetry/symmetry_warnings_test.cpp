#include "symmetry/symmetry_warnings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refcif {
namespace {

SettingName named(std::string_view symbol) {
  return setting_name(find_setting_candidates(symbol).settings[0]);
}

TEST(SymmetryWarnings, Texts) {
  const std::string long_label(80, 'L');
  const struct {
    WarningText text;
    std::string expected;
  } cases[] = {
      {site_mismatch_warning("Na1", 4, 8, named("F m -3 m")),
       "Na1 has multiplicity 4, its position gives 8 under F m -3 m"},
      {site_mismatch_warning("C1", 4, 8, named("F d -3 m")),
       "C1 has multiplicity 4, its position gives 8 under F d -3 m:1"},
      {site_mismatch_warning(long_label, 192, 96, named("F d -3 m:2")),
       long_label + " has multiplicity 192, its position gives 96 under F d -3 m:2"},
      {unchecked_sites_warning(1),
       "1 atom line gives no number for the multiplicity or x, y, z: its site is not checked"},
      {unchecked_sites_warning(12),
       "12 atom lines give no number for the multiplicity or x, y, z: their sites are not checked"},
      {unknown_symbol_warning("X 9"),
       "no space-group table knows 'X 9': no symmetry operations are written"},
      {no_fitting_setting_warning("F d -3 m", named("F d -3 m")),
       "no setting of 'F d -3 m' fits the sites: F d -3 m:1 is written"},
      {unknown_element_warning("Xx1"),
       "no element symbol begins the label 'Xx1': its type symbol is ?"},
      {element_not_in_formula_warning("T1", "T"),
       "no element of the formula begins the label 'T1': its type symbol is T"},
      {short_contact_warning("Na1", "Cl1", false, 0.2149, "x+1/2,y,z"),
       "Na1 and Cl1 are 0.21 \u00C5 apart (Cl1 at x+1/2,y,z)"},
      {short_contact_warning("O1", "O1", true, 0.4, "-x,y,z"),
       "O1 and its image are 0.40 \u00C5 apart (O1 at -x,y,z)"},
      {more_contacts_warning(32),
       "more pairs of atoms are closer than 0.5 \u00C5: only the first 32 are named"},
      // Control characters and tabs of the input are shown, never sent to the terminal.
      {unknown_element_warning("\rFe1"),
       "no element symbol begins the label '\\x0dFe1': its type symbol is ?"},
      {site_mismatch_warning("\x1b[2JNa1", 4, 8, named("F m -3 m")),
       "\\x1b[2JNa1 has multiplicity 4, its position gives 8 under F m -3 m"},
      {unknown_symbol_warning("P\t9\x7f"),
       "no space-group table knows 'P\\x099\\x7f': no symmetry operations are written"},
      {no_fitting_setting_warning("F\bd -3 m", named("F d -3 m")),
       "no setting of 'F\\x08d -3 m' fits the sites: F d -3 m:1 is written"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text.view(), c.expected);
}

// The settings that fit alike, two or many, with the cell or without it.
TEST(SymmetryWarnings, UndecidedSettings) {
  const SettingName r[] = {named("R -3 m:H"), named("R -3 m:R")};
  EXPECT_EQ(undecided_setting_warning(r, false).view(),
            "the sites fit R -3 m:H and R -3 m:R alike, the cell none of them: R -3 m:H is "
            "written ('R -3 m:R' on the space-group line names the other)");
  // Eighteen settings of one group, whole.
  const SettingCandidates group_15 = settings_of_number(15);
  ASSERT_EQ(group_15.count, MAX_SETTING_CANDIDATES);
  std::vector<SettingName> names;
  std::string listed;
  std::string others;
  for (int i = 0; i < group_15.count; ++i) {
    names.push_back(setting_name(group_15.settings[i]));
    const std::string name(names.back().view());
    listed += (i == 0 ? "" : i + 1 == group_15.count ? " and " : ", ") + name;
    if (i > 0) others += (i == 1 ? "'" : i + 1 == group_15.count ? " or '" : ", '") + name + "'";
  }
  EXPECT_EQ(undecided_setting_warning(names, true).view(),
            "the sites and the cell fit " + listed + " alike: " + std::string(names[0].view()) +
                " is written (" + others + " on the space-group line names another)");
}

// A site warning is written whole when its parts surely fit, else part by part up to the
// capacity; both give the same text, on either side of where one way gives over to the other.
TEST(SymmetryWarnings, SiteMismatchOfAnyLabelLength) {
  const SettingName setting = named("F d -3 m:2");
  for (std::size_t length : {0, 1, 100, 150, 151, 152, 153, 190, 200, 230, 255, 256, 400}) {
    const std::string label(length, 'L');
    const std::string whole =
        label + " has multiplicity -2147483648, its position gives 2147483647 under F d -3 m:2";
    EXPECT_EQ(site_mismatch_warning(label, -2147483647 - 1, 2147483647, setting).view(),
              whole.substr(0, WarningText::CAPACITY))
        << length;
  }
}

// A text longer than the capacity is cut, never written past its end.
TEST(SymmetryWarnings, TextStopsAtItsCapacity) {
  const std::string symbol(400, 'S');
  const WarningText text = unknown_symbol_warning(symbol);
  EXPECT_EQ(text.length, WarningText::CAPACITY);
  EXPECT_EQ(text.view(),
            "no space-group table knows '" + symbol.substr(0, WarningText::CAPACITY - 28));
}

}  // namespace
}  // namespace refcif
