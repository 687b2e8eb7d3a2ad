#include "symmetry/block_symmetry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace refcif {
namespace {

struct Recorder final : WarningSink {
  std::vector<std::string> lines;
  void warn(InputLocation where, std::string_view text, std::string_view label) override {
    lines.push_back(std::to_string(where.line) + ": " + std::string(text) + " (" +
                    std::string(label) + ")");
  }
};

struct Block {
  std::string formula;
  UnitCell cell;
  std::string space_group;         // line 4
  std::vector<std::string> atoms;  // lines 5 on
};

struct Checked {
  std::vector<std::string> warnings;
  std::string setting;
  int number = 0;
  int z = 0;
  double density = 0;  // 0: none
  std::string sites_formula;
  std::string elements;
};

// One block through BlockSymmetry as the run drives it; one BlockSymmetry for all, as for the
// blocks of a run.
Checked check(const Block& block) {
  static Recorder recorder;
  static const auto symmetry = std::make_unique<BlockSymmetry>(recorder);
  recorder.lines.clear();
  std::array<FormulaEntry, FORMULA_MAX_ENTRIES> entries;
  LineText formula(block.formula);
  const FormulaStatus status = parse_formula(formula, entries);
  const LineText space_group(block.space_group);
  symmetry->begin(space_group, block.cell,
                  {entries.data(), static_cast<std::size_t>(status > 0 ? status : 0)}, "L", {4, 1});
  std::uint64_t line = 4;
  for (const std::string& atom : block.atoms) symmetry->check_atom_line(atom, {++line, 1});
  const SymmetryLines lines = symmetry->finish();
  Checked checked{recorder.lines,
                  std::string(lines.setting_name),
                  lines.number,
                  lines.formula_units,
                  lines.density.value_or(0),
                  std::string(lines.sites_formula),
                  ""};
  for (const ElementSymbol& element : lines.site_elements) {
    checked.elements +=
        std::string(checked.elements.empty() ? "" : " ") + std::string(element.view());
  }
  return checked;
}

constexpr UnitCell cube(float a) { return {a, a, a, 90, 90, 90}; }
const UnitCell MONAZITE_CELL{6.788f, 7.0163f, 6.465f, 90, 103.43f, 90};
const std::vector<std::string> MONAZITE = {
    "Ce1 4 e 0.2818 0.1591 0.1003 1 0.005", "P1 4 e 0.3047 0.1635 0.6121 1 0.004",
    "O1 4 e 0.2500 0.0060 0.4440 1 0.008",  "O2 4 e 0.3811 0.3311 0.4966 1 0.008",
    "O3 4 e 0.4744 0.1073 0.8033 1 0.008",  "O4 4 e 0.1269 0.2164 0.7129 1 0.008"};
// Leucite-like: every site on the general position of I 41/a, which both origins give, and no
// two atoms close under either.
const UnitCell LEUCITE_CELL{13.09f, 13.09f, 13.75f, 90, 90, 90};
const std::vector<std::string> LEUCITE = {
    "K1 16 f 0.366 0.365 0.116 1 0.03",  "Al1 16 f 0.058 0.393 0.167 1 0.01",
    "Si1 16 f 0.167 0.612 0.128 1 0.01", "Si2 16 f 0.393 0.642 0.087 1 0.01",
    "O1 16 f 0.131 0.316 0.088 1 0.02",  "O2 16 f 0.092 0.483 0.115 1 0.02",
    "O3 16 f 0.238 0.544 0.370 1 0.02",  "O4 16 f 0.604 0.626 0.066 1 0.02",
    "O5 16 f 0.013 0.837 0.259 1 0.02",  "O6 16 f 0.234 0.996 0.470 1 0.02"};
const std::vector<std::string> ROCK_SALT = {"Na1 4 a 0 0 0 1 0.01", "Cl1 4 b 0.5 0.5 0.5 1 0.01"};

TEST(BlockSymmetry, SpaceGroupLines) {
  const struct {
    std::string about;
    Block block;
    Checked checked;
  } cases[] = {
      {"a number: the cell and the sites choose among its settings",
       {"Ce P O4", MONAZITE_CELL, "14", MONAZITE},
       {{"4: the sites and the cell fit P 1 21/c 1, P 1 21/n 1 and P 1 21/a 1 alike: "
         "P 1 21/c 1 is written ('P 1 21/n 1' or 'P 1 21/a 1' on the space-group line names "
         "another) (L)"},
        "P 1 21/c 1",
        14,
        4,
        0,
        "Ce4 P4 O16",
        "Ce P O"}},
      {"a symbol and its number",
       {"Ce P O4", MONAZITE_CELL, "P 21/n (No. 14)", MONAZITE},
       {{}, "P 1 21/n 1", 14, 4, 0, "Ce4 P4 O16", "Ce P O"}},
      {"a symbol and another group's number",
       {"Ce P O4", MONAZITE_CELL, "P 21/n (No. 15)", MONAZITE},
       {{"4: 'P 21/n' is group 14, not 15 as its line says: the setting is one of the symbol's "
         "(L)"},
        "P 1 21/n 1",
        14,
        4,
        0,
        "Ce4 P4 O16",
        "Ce P O"}},
      {"a number after a symbol no table knows",
       {"Na Cl", cube(5.6402f), "F m -3 x (No. 225)", ROCK_SALT},
       {{"4: no space-group table knows 'F m -3 x': the setting is one of group 225 (L)"},
        "F m -3 m",
        225,
        4,
        2.16334,
        "Na4 Cl4",
        "Na Cl"}},
      {"two origins the sites cannot tell apart",
       {"K Al Si2 O6", LEUCITE_CELL, "I 41/a", LEUCITE},
       {{"4: the sites and the cell fit I 41/a:1 and I 41/a:2 alike: I 41/a:1 is written "
         "('I 41/a:2' on the space-group line names the other) (L)"},
        "I 41/a:1",
        88,
        16,
        0,
        "K16 Al16 Si32 O96",
        "K Al Si O"}},
      {"the origin typed",
       {"K Al Si2 O6", LEUCITE_CELL, "I 41/a :2", LEUCITE},
       {{}, "I 41/a:2", 88, 16, 0, "K16 Al16 Si32 O96", "K Al Si O"}},
      {"no sites: nothing depends on the origin",
       {"K Al Si2 O6", LEUCITE_CELL, "I 41/a", {}},
       {{}, "I 41/a:1", 88, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    const Checked checked = check(c.block);
    EXPECT_EQ(checked.warnings, c.checked.warnings) << c.about;
    EXPECT_EQ(checked.setting, c.checked.setting) << c.about;
    EXPECT_EQ(checked.number, c.checked.number) << c.about;
    EXPECT_EQ(checked.z, c.checked.z) << c.about;
    if (c.checked.density > 0) {
      EXPECT_NEAR(checked.density, c.checked.density, 1e-5) << c.about;
    } else {
      EXPECT_EQ(checked.density > 0, checked.z > 0) << c.about;
    }
    EXPECT_EQ(checked.sites_formula, c.checked.sites_formula) << c.about;
    EXPECT_EQ(checked.elements, c.checked.elements) << c.about;
  }
}

// What the whole block's sites tell: elements, composition, short contacts.
TEST(BlockSymmetry, SitesAgainstTheFormulaAndEachOther) {
  const struct {
    std::string about;
    Block block;
    std::vector<std::string> warnings;
    int z;
    std::string sites_formula;
    std::string elements;
  } cases[] = {
      {"rock salt", {"Na Cl", cube(5.6402f), "F m -3 m", ROCK_SALT}, {}, 4, "Na4 Cl4", "Na Cl"},
      {"a composition no Z gives",
       {"Na Cl",
        cube(5.6402f),
        "F m -3 m",
        {"Na1 4 a 0 0 0 1 0.01", "Cl1 8 c 0.25 0.25 0.25 1 0.01"}},
       {"5: the sites give Na4 Cl8 per cell; the formula line says Na Cl (L)"},
       0,
       "Na4 Cl8",
       "Na Cl"},
      // Written in the default, which fits no site, the content is that of its orbits.
      {"diamond typed wrong",
       {"C", cube(3.56679f), "F d -3 m", {"C1 4 a 0 0 0 1 0.01"}},
       {"4: no setting of 'F d -3 m' fits the sites: F d -3 m:1 is written (L)",
        "5: C1 has multiplicity 4, its position gives 8 under F d -3 m:1 (L)"},
       8,
       "C8",
       "C"},
      {"no table knows the symbol: the multiplicities count",
       {"Na Cl", cube(5.6402f), "F m -3 x", ROCK_SALT},
       {"4: no space-group table knows 'F m -3 x': no symmetry operations are written (L)"},
       4,
       "Na4 Cl4",
       "Na Cl"},
      {"water oxygens, and an element the formula lacks",
       {"Cu S O5 H10",
        {5, 6, 7, 81, 77, 69},
        "P -1",
        {"Cu1 1 a 0 0 0 1 0.01", "S1 1 h 0.5 0.5 0.5 1 0.01", "Wat1 2 i 0.3 0.3 0.3 1 0.02",
         "WatII 2 i 0.1 0.3 0.3 1 0.02", "Zr1 0 i 0.3 0.1 0.3 1 0.02"}},
       {"7: no element of the formula begins the label 'Wat1': its type symbol is O, taken as "
        "a water molecule's oxygen (L)",
        "8: no element of the formula begins the label 'WatII': its type symbol is O, taken as "
        "a water molecule's oxygen (L)",
        "9: no element of the formula begins the label 'Zr1': its type symbol is Zr (L)",
        "9: 1 atom line gives no number for the multiplicity or x, y, z: its site is not "
        "checked (L)"},
       0,
       "",
       "Cu S O Zr"},
      {"an occupancy that is no number: the content is not known",
       {"Na Cl", cube(5.6402f), "F m -3 m", {"Na1 4 a 0 0 0 ? 0.01", "Cl1 4 b 0.5 0.5 0.5 1"}},
       {},
       0,
       "",
       "Na Cl"},
      {"atoms too close",
       {"Na Cl2",
        cube(5.6402f),
        "P 1",
        {"Na1 1 a 0 0 0 1 0.01", "Cl1 1 a 0.5 0.5 0.5 1 0.01", "Cl2 1 a 0.96 0 0 1 0.01"}},
       {"7: Na1 and Cl2 are 0.23 \u00C5 apart (Cl2 at x-1,y,z) (L)"},
       1,
       "Na Cl2",
       "Na Cl"},
      {"a split site",
       {"Na Cl",
        cube(5.6402f),
        "P 1",
        {"Na1 1 a 0 0 0 1 0.01", "Cl1 1 a 0.5 0.5 0.5 0.5 0.01", "Cl2 1 a 0.52 0.5 0.5 0.5 0.01"}},
       {},
       1,
       "Na Cl",
       "Na Cl"},
  };
  for (const auto& c : cases) {
    const Checked checked = check(c.block);
    EXPECT_EQ(checked.warnings, c.warnings) << c.about;
    EXPECT_EQ(checked.z, c.z) << c.about;
    EXPECT_EQ(checked.sites_formula, c.sites_formula) << c.about;
    EXPECT_EQ(checked.elements, c.elements) << c.about;
  }
}

}  // namespace
}  // namespace refcif
