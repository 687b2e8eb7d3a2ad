#include "symmetry/site_composition.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/line_text.hpp"

namespace refcif {
namespace {

struct Formula {
  std::array<FormulaEntry, FORMULA_MAX_ENTRIES> entries;
  std::span<const FormulaEntry> parsed;
};

Formula parsed(std::string_view text) {
  Formula formula;
  LineText line(text);
  const FormulaStatus status = parse_formula(line, formula.entries);
  EXPECT_GE(status, 0) << text;
  formula.parsed = {formula.entries.data(), static_cast<std::size_t>(status > 0 ? status : 0)};
  return formula;
}

int element(std::string_view symbol) {
  return ElementTable::find(symbol[0], symbol.size() > 1 ? symbol[1] : ' ');
}

struct Content {
  const char* element;  // upper case, as the table spells it
  double count;
};

Composition composed(std::span<const FormulaEntry> formula, const std::vector<Content>& sites) {
  SiteComposition composition;
  composition.clear();
  for (const Content& site : sites) composition.add(element(site.element), site.count, 0);
  return compose(composition, CellCount::given, formula);
}

TEST(SiteComposition, FormulaUnitsOrAWarning) {
  const struct {
    std::string formula;
    std::vector<Content> sites;
    int z;      // within 1 %
    bool near;  // some Z within 25 %: no warning
    std::string site_text;
    std::string formula_text;
  } cases[] = {
      {"Na Cl", {{"NA", 4}, {"CL", 4}}, 4, true, "Na4 Cl4", "Na Cl"},
      {"Na Cl", {{"NA", 4}, {"CL", 8}}, 0, false, "Na4 Cl8", "Na Cl"},
      {"C", {{"C", 8}}, 8, true, "C8", "C"},
      {"Cs Cl", {{"CS", 1}, {"CL", 1}}, 1, true, "Cs Cl", "Cs Cl"},
      // The formula's order follows the sites': an element of several sites counts once.
      {"Ca C O3", {{"CA", 6}, {"C", 6}, {"O", 12}, {"O", 6}}, 6, true, "Ca6 C6 O18", "Ca C O3"},
      {"Mg1.8 Fe0.2 Si O4",
       {{"MG", 7.2}, {"FE", 0.8}, {"SI", 4}, {"O", 16}},
       4,
       true,
       "Mg7.2 Fe0.8 Si4 O16",
       "Mg1.8 Fe0.2 Si O4"},
      // Hydrogen of the formula that no site has is left out; hydrogen of the sites is not.
      {"Cu S O5 H10", {{"CU", 1}, {"S", 1}, {"O", 5}}, 1, true, "Cu S O5", "Cu S O5 H10"},
      {"D2 O", {{"O", 4}}, 4, true, "O4", "O D2"},
      {"Cu S O5 H10",
       {{"CU", 2}, {"S", 2}, {"O", 10}, {"H", 10}},
       0,
       false,
       "Cu2 S2 O10 H10",
       "Cu S O5 H10"},
      // Each bound is met within: 1 % for Z, 25 % against the warning.
      {"Na Cl", {{"NA", 4.04}, {"CL", 4}}, 4, true, "Na4.04 Cl4", "Na Cl"},
      {"Na Cl", {{"NA", 3.96}, {"CL", 4}}, 4, true, "Na3.96 Cl4", "Na Cl"},
      {"Na Cl", {{"NA", 4.0401}, {"CL", 4}}, 0, true, "Na4.04 Cl4", "Na Cl"},
      // Exactly 1 % off, where the quotients' last bits fall on the wrong side of Z.
      {"O1.25", {{"O", 8.8375}}, 7, true, "O8.838", "O1.25"},
      {"O1.25", {{"O", 8.6625}}, 7, true, "O8.663", "O1.25"},
      {"Si2 O4", {{"SI", 3}, {"O", 6}}, 0, true, "Si3 O6", "Si2 O4"},
      {"Si2 O4", {{"SI", 2.99}, {"O", 6}}, 0, false, "Si2.99 O6", "Si2 O4"},
      // An element on one side only leaves no Z: trace elements of an analysed formula too.
      {"Na Cl", {{"NA", 4}, {"CL", 4}, {"K", 1}}, 0, false, "Na4 Cl4 K", "Na Cl"},
      {"Na Cl K0.01", {{"NA", 4}, {"CL", 4}}, 0, false, "Na4 Cl4", "Na Cl K0.01"},
      // Counts of the sites as they come, to three decimals.
      {"O", {{"O", 7.0 / 3}}, 0, true, "O2.333", "O"},
      {"O", {{"O", 0}}, 0, false, "O0", "O"},
  };
  for (const auto& c : cases) {
    const Formula formula = parsed(c.formula);
    const Composition composition = composed(formula.parsed, c.sites);
    EXPECT_EQ(formula_units(composition, FORMULA_UNITS_TOLERANCE), c.z) << c.formula;
    EXPECT_EQ(formula_units(composition, COMPOSITION_TOLERANCE) > 0, c.near) << c.formula;
    EXPECT_EQ(sites_formula(composition).view(), c.site_text) << c.formula;
    EXPECT_EQ(formula_counts(composition).view(), c.formula_text) << c.formula;
  }
}

// Which count of a site goes into the cell, and a site that leaves the content unknown.
TEST(SiteComposition, CountsOfTheCell) {
  SiteComposition composition;
  composition.clear();
  EXPECT_FALSE(composition.known());  // no site yet
  composition.add(element("NA"), 8, 4);
  composition.add(element("CL"), 4, 4);
  ASSERT_TRUE(composition.known());
  const Formula formula = parsed("Na Cl");
  EXPECT_EQ(sites_formula(compose(composition, CellCount::given, formula.parsed)).view(),
            "Na8 Cl4");
  EXPECT_EQ(sites_formula(compose(composition, CellCount::first_candidate, formula.parsed)).view(),
            "Na4 Cl4");
  composition.leave_unknown();
  EXPECT_FALSE(composition.known());
  // The next block starts afresh.
  composition.clear();
  composition.add(element("O"), 2, 2);
  EXPECT_TRUE(composition.known());
  EXPECT_EQ(sites_formula(compose(composition, CellCount::given, formula.parsed)).view(), "O2");
}

// Expected densities worked out by hand from the table's weights: halite, 4 (22.990 + 35.45) g/mol
// in 179.43 A^3, is 233.76 / (0.602214076 * 179.43) = 2.16334 g/cm^3; calcite, 6 * 100.086 in
// 367.85 A^3, 2.71083.
TEST(SiteComposition, MassAndDensity) {
  EXPECT_NEAR(formula_mass(parsed("Na Cl").parsed), 58.44, 1e-9);
  EXPECT_NEAR(formula_mass(parsed("Ca C O3").parsed), 100.086, 1e-9);
  EXPECT_NEAR(formula_mass(parsed("Cu S O4 (H2 O)5").parsed), 63.546 + 32.06 + 9 * 15.999 + 10.08,
              1e-9);
  // The volume as its line writes it: 179.4254 is written 179.43.
  EXPECT_EQ(volume_as_written(179.4254f), 179.43);
  EXPECT_EQ(volume_as_written(std::nullopt), std::nullopt);
  EXPECT_EQ(volume_as_written(1e12f), std::nullopt);  // asterisks
  EXPECT_NEAR(*crystal_density(4, 58.44, 179.43), 2.16334, 1e-5);
  EXPECT_NEAR(*crystal_density(6, 100.086, 367.85), 2.71083, 1e-5);
  EXPECT_EQ(crystal_density(4, 58.44, 0.0), std::nullopt);
  EXPECT_EQ(crystal_density(4, 58.44, -5.0), std::nullopt);
  EXPECT_EQ(crystal_density(4, 58.44, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace refcif
