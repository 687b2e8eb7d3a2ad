#include "symmetry/symbol_symmetry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

// A run looks a symbol up once, builds each setting's operations once, and takes a symbol it
// has met before from what it kept.
TEST(SymbolSymmetry, LookupsAndOperationsAreKept) {
  SymbolSymmetry symmetry;
  EXPECT_EQ(look_up_symbol(symmetry, LineText("F d -3 m")), SymbolLookup::looked_up);
  ASSERT_EQ(symmetry.candidates.count, 2);
  const SettingOperations* origin_2 = symmetry.operations[1];
  EXPECT_EQ(origin_2->count, 192);
  EXPECT_EQ(setting_name(origin_2->setting).view(), "F d -3 m:2");
  EXPECT_EQ(look_up_symbol(symmetry, LineText("F d -3 m")), SymbolLookup::same_symbol);

  // Another text is another lookup, though it means the same settings; their operations are
  // the ones built before.
  EXPECT_EQ(look_up_symbol(symmetry, LineText(" F d -3 m")), SymbolLookup::looked_up);
  EXPECT_EQ(symmetry.operations[1], origin_2);
  EXPECT_EQ(look_up_symbol(symmetry, LineText("F d -3 m :2")), SymbolLookup::looked_up);
  ASSERT_EQ(symmetry.candidates.count, 1);
  EXPECT_EQ(symmetry.operations[0], origin_2);

  EXPECT_EQ(look_up_symbol(symmetry, LineText("X 9")), SymbolLookup::looked_up);
  EXPECT_EQ(symmetry.candidates.count, 0);
  EXPECT_EQ(look_up_symbol(symmetry, LineText("X 9")), SymbolLookup::same_symbol);
  EXPECT_EQ(symmetry.candidates.count, 0);

  EXPECT_EQ(look_up_symbol(symmetry, LineText("P 21/c")), SymbolLookup::looked_up);
  ASSERT_EQ(symmetry.candidates.count, 2);
  EXPECT_EQ(setting_name(symmetry.operations[0]->setting).view(), "P 1 21/c 1");
  EXPECT_EQ(setting_name(symmetry.operations[1]->setting).view(), "P 21/c 1 1");

  EXPECT_EQ(look_up_symbol(symmetry, LineText("F d -3 m")), SymbolLookup::recent_symbol);
  ASSERT_EQ(symmetry.candidates.count, 2);
  EXPECT_EQ(symmetry.operations[1], origin_2);
}

// Texts a file goes back and forth between stay kept: the second round of lookups, and every
// later one, finds each text among the recent ones, though some texts share a set of slots.
TEST(SymbolSymmetry, TextsMetInTurnStayKept) {
  SymbolSymmetry symmetry;
  constexpr int TEXTS = RECENT_SYMBOLS / 2;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < TEXTS; ++i) {
      const std::string text =
          i % 2 == 0 ? "P 21/c" + std::string(i, ' ') + "x" : "X " + std::to_string(i);
      EXPECT_EQ(look_up_symbol(symmetry, LineText(text)),
                round == 0 ? SymbolLookup::looked_up : SymbolLookup::recent_symbol)
          << round << " " << text;
    }
  }
}

TEST(SymbolSymmetry, OrbitsUnderEachCandidate) {
  SymbolSymmetry symmetry;
  look_up_symbol(symmetry, LineText("F d -3 m"));
  const CellMetric metric = cell_metric({5.431f, 5.431f, 5.431f, 90, 90, 90});
  const SiteOrbits at_origin = site_orbits(symmetry, metric, {{0, 0, 0}});
  EXPECT_EQ(at_origin.sizes[0], 8);
  EXPECT_EQ(at_origin.sizes[1], 16);
  const SiteOrbits at_eighth = site_orbits(symmetry, metric, {{0.125, 0.125, 0.125}});
  EXPECT_EQ(at_eighth.sizes[0], 16);
  EXPECT_EQ(at_eighth.sizes[1], 8);
}

}  // namespace
}  // namespace refcif
