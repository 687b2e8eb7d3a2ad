#include "symmetry/setting_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symmetry/atom_site.hpp"
#include "symmetry/symbol_symmetry.hpp"

namespace refcif {
namespace {

struct Chosen {
  std::string setting;
  SettingChoiceKind kind;
  bool fits_sites;
  bool fits_cell;
  bool operator==(const Chosen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Chosen& c) {
  return out << c.setting << " kind " << static_cast<int>(c.kind) << " sites " << c.fits_sites
             << " cell " << c.fits_cell;
}

// One block through the pieces as the block cycle will use them.
Chosen choose(std::string_view symbol, const UnitCell& cell,
              const std::vector<std::string>& atom_lines) {
  SymbolSymmetry symmetry;
  look_up_symbol(symmetry, LineText(symbol));
  EXPECT_GT(symmetry.candidates.count, 0) << symbol;
  const CellMetric metric = cell_metric(cell);
  SiteTally tally;
  for (const std::string& line : atom_lines) {
    AtomSite site;
    if (read_atom_site(line, site) == AtomSiteRead::unreadable) {
      ++tally.unreadable;
      continue;
    }
    tally_site(tally, symmetry, metric, site.multiplicity, site.position);
  }
  const SettingChoice choice = choose_setting(symmetry.candidates, tally, cell);
  return {std::string(setting_name(symmetry.candidates.settings[choice.candidate]).view()),
          choice.kind, choice.fits_sites, choice.fits_cell};
}

constexpr UnitCell cubic(float a) { return {a, a, a, 90, 90, 90}; }
constexpr UnitCell hexagonal(float a, float c) { return {a, a, c, 90, 90, 120}; }
constexpr UnitCell rhombohedral(float a, float angle) { return {a, a, a, angle, angle, angle}; }
constexpr UnitCell monoclinic(float alpha, float beta, float gamma) {
  return {5.1f, 6.2f, 7.3f, alpha, beta, gamma};
}

using Kind = SettingChoiceKind;

// The settings intended by the structures' sources; the multiplicities are those of the
// International Tables for the intended setting.
TEST(SettingChoice, SymbolCellAndSitesToTheSetting) {
  const struct {
    std::string about;
    std::string symbol;
    UnitCell cell;
    std::vector<std::string> atoms;
    Chosen chosen;
  } cases[] = {
      {"diamond, origin 1",
       "F d -3 m",
       cubic(3.56679f),
       {"C1 8 a 0 0 0"},
       {"F d -3 m:1", Kind::sites_and_cell, true, true}},
      {"diamond, origin 2",
       "F d -3 m",
       cubic(3.56679f),
       {"C1 8 a 0.125 0.125 0.125"},
       {"F d -3 m:2", Kind::sites_and_cell, true, true}},
      {"magnetite, origin 2",
       "F d -3 m",
       cubic(8.396f),
       {"Fe1 8 a 0.125 0.125 0.125", "Fe2 16 d 0.5 0.5 0.5", "O1 32 e 0.2549 0.2549 0.2549"},
       {"F d -3 m:2", Kind::sites_and_cell, true, true}},
      {"anatase, origin 2",
       "I 41/a m d",
       {3.785f, 3.785f, 9.514f, 90, 90, 90},
       {"Ti1 4 a 0 0.75 0.125", "O1 8 e 0 0.25 0.0833"},
       {"I 41/a m d:2", Kind::sites_and_cell, true, true}},
      {"anatase, origin 1",
       "I 41/a m d",
       {3.785f, 3.785f, 9.514f, 90, 90, 90},
       {"Ti1 4 a 0 0 0", "O1 8 e 0 0 0.2083"},
       {"I 41/a m d:1", Kind::sites_and_cell, true, true}},
      {"P 4/n m m, origin 2",
       "P 4/n m m",
       {3.96f, 3.96f, 5.01f, 90, 90, 90},
       {"Pb1 2 c 0.25 0.25 0.2385", "O1 2 a 0.75 0.25 0"},
       {"P 4/n m m:2", Kind::sites_and_cell, true, true}},
      {"rhombohedral cell, plain R",
       "R -3 m",
       rhombohedral(4.47f, 57.2f),
       {"Bi1 2 c 0.233 0.233 0.233"},
       {"R -3 m:R", Kind::sites_and_cell, true, true}},
      {"hexagonal cell, plain R",
       "R -3 m",
       hexagonal(4.38f, 30.48f),
       {"Te1 3 a 0 0 0", "Bi1 6 c 0 0 0.4"},
       {"R -3 m:H", Kind::sites_and_cell, true, true}},
      {"rhombohedral sites in a hexagonal-looking cell",
       "R -3 m",
       hexagonal(4.54f, 11.86f),
       {"Bi1 1 a 0 0 0"},
       {"R -3 m:R", Kind::sites, true, false}},
      {"no atoms: the cell decides",
       "R -3 m",
       rhombohedral(4.47f, 57.2f),
       {},
       {"R -3 m:R", Kind::cell, true, true}},
      {"unreadable atoms: the cell decides",
       "R 3",
       hexagonal(4.54f, 11.86f),
       {"X1 3 a 0 0 z"},
       {"R 3:H", Kind::cell, true, true}},
      {"P 21/m, gamma not 90, general positions",
       "P 21/m",
       monoclinic(90, 90, 103.5f),
       {"O1 4 f 0.1 0.2 0.3"},
       {"P 1 1 21/m", Kind::cell, true, true}},
      {"P 21/m, beta not 90, general positions",
       "P 21/m",
       monoclinic(90, 103.5f, 90),
       {"O1 4 f 0.1 0.2 0.3"},
       {"P 1 21/m 1", Kind::cell, true, true}},
      {"P 21/m, mirror at y = 1/4",
       "P 21/m",
       monoclinic(90, 103.5f, 90),
       {"K1 2 e 0.1 0.25 0.3", "O1 4 f 0.1 0.2 0.3"},
       {"P 1 21/m 1", Kind::sites_and_cell, true, true}},
      {"P 21/m, mirror at z = 1/4, right-angled cell",
       "P 21/m",
       monoclinic(90, 90, 90),
       {"K1 2 e 0.1 0.3 0.25"},
       {"P 1 1 21/m", Kind::sites_and_cell, true, true}},
      {"baddeleyite, general positions",
       "P 21/c",
       {5.1454f, 5.2075f, 5.3107f, 90, 99.23f, 90},
       {"Zr1 4 e 0.2754 0.0395 0.2083", "O1 4 e 0.0700 0.3317 0.3447"},
       {"P 1 21/c 1", Kind::cell, true, true}},
      {"an n glide on the unique axis c: gamma is the cell's angle",
       "P 2/n",
       {4.68f, 5.13f, 3.42f, 90, 90, 99.5f},
       {"O1 4 g 0.1 0.2 0.3"},
       {"P 1 1 2/n", Kind::cell, true, true}},
      {"tenorite",
       "C 2/c",
       {4.6837f, 3.4226f, 5.1288f, 90, 99.54f, 90},
       {"Cu1 4 c 0.25 0.25 0", "O1 4 e 0 0.4184 0.25"},
       {"C 1 2/c 1", Kind::sites_and_cell, true, true}},
      {"general positions only: origin undecided",
       "F d -3 m",
       cubic(10.0f),
       {"O1 192 i 0.11 0.23 0.37"},
       {"F d -3 m:1", Kind::undecided, true, true}},
      {"a right-angled monoclinic cell and general positions",
       "P 21/m",
       monoclinic(90, 90, 90),
       {"O1 4 f 0.1 0.2 0.3"},
       {"P 1 21/m 1", Kind::undecided, true, true}},
      {"no setting fits: the default",
       "F d -3 m",
       cubic(3.56679f),
       {"C1 4 a 0 0 0"},
       {"F d -3 m:1", Kind::no_fit, false, true}},
      {"one setting, which does not fit",
       "F m -3 m",
       cubic(5.6402f),
       {"Na1 8 a 0 0 0"},
       {"F m -3 m", Kind::named, false, true}},
      {"one setting, which fits",
       "P b n m",
       {4.7535f, 10.1943f, 5.9807f, 90, 90, 90},
       {"Mg1 4 a 0 0 0", "Si1 4 c 0.4262 0.0940 0.25", "O3 8 d 0.2777 0.1628 0.0331"},
       {"P b n m", Kind::named, true, true}},
      {"one setting on hexagonal axes, a cell that does not fit",
       "R -3 c:H",
       cubic(5.0f),
       {},
       {"R -3 c:H", Kind::named, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(choose(c.symbol, c.cell, c.atoms), c.chosen) << c.about;
}

TEST(SettingChoice, CellsThatFitTheAxes) {
  const struct {
    SettingAxes axes;
    UnitCell cell;
    bool fits;
  } cases[] = {
      {SettingAxes::free, {1, 2, 3, 50, 60, 70}, true},
      {SettingAxes::hexagonal, hexagonal(4.9134f, 5.4052f), true},
      {SettingAxes::hexagonal, {4.9134f, 4.9135f, 5.4052f, 90, 90, 120}, true},  // 2e-5 apart
      {SettingAxes::hexagonal, {4.9134f, 4.92f, 5.4052f, 90, 90, 120}, false},
      {SettingAxes::hexagonal, {4.9134f, 4.9134f, 5.4052f, 90, 90, 119.9f}, false},
      {SettingAxes::rhombohedral, rhombohedral(4.47f, 57.2f), true},
      {SettingAxes::rhombohedral, hexagonal(4.54f, 11.86f), false},
      {SettingAxes::rhombohedral, {4.47f, 4.47f, 4.48f, 57.2f, 57.2f, 57.2f}, false},
      {SettingAxes::rhombohedral, {4.47f, 4.47f, 4.47f, 57.2f, 57.2f, 57.3f}, false},
      {SettingAxes::unique_a, monoclinic(100, 90, 90), true},
      {SettingAxes::unique_a, monoclinic(90, 100, 90), false},
      {SettingAxes::unique_b, monoclinic(90, 100, 90), true},
      {SettingAxes::unique_b, monoclinic(90, 90, 100), false},
      {SettingAxes::unique_c, monoclinic(90, 90, 100), true},
      {SettingAxes::unique_c, monoclinic(90.005f, 90, 100), true},
      {SettingAxes::unique_c, monoclinic(90.02f, 90, 100), false},
      {SettingAxes::unique_c, monoclinic(90, 90, 90), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fits_cell(c.axes, c.cell), c.fits)
        << static_cast<int>(c.axes) << ": " << c.cell.a << " " << c.cell.b << " " << c.cell.c << " "
        << c.cell.alpha << " " << c.cell.beta << " " << c.cell.gamma;
  }
}

// Once a candidate has failed a line it is out: a symbol with several candidates does not work
// out its orbits again, while the only candidate of a symbol always gets them, for the warnings.
TEST(SettingChoice, AFailedCandidateIsNotWorkedOutAgain) {
  const CellMetric metric = cell_metric(cubic(3.56679f));
  SymbolSymmetry symmetry;
  look_up_symbol(symmetry, LineText("F d -3 m"));
  SiteTally tally;
  SiteOrbits orbits = tally_site(tally, symmetry, metric, 8, {{0, 0, 0}});
  EXPECT_EQ(orbits.sizes[0], 8);
  EXPECT_EQ(orbits.sizes[1], 16);
  orbits = tally_site(tally, symmetry, metric, 8, {{0.5, 0.5, 0.5}});
  EXPECT_EQ(orbits.sizes[0], 8);
  EXPECT_EQ(orbits.sizes[1], 0);
  EXPECT_EQ(tally.checked, 2);
  EXPECT_EQ(tally.mismatches[0], 0);
  EXPECT_EQ(tally.mismatches[1], 2);

  look_up_symbol(symmetry, LineText("F m -3 m"));
  SiteTally named;
  EXPECT_EQ(tally_site(named, symmetry, metric, 8, {{0, 0, 0}}).sizes[0], 4);
  EXPECT_EQ(tally_site(named, symmetry, metric, 8, {{0, 0, 0}}).sizes[0], 4);
  EXPECT_EQ(named.mismatches[0], 2);
}

}  // namespace
}  // namespace refcif
