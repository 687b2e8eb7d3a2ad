#include "formula/formula_parser.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/seeded_random.hpp"

namespace refcif {
namespace {

using Entries = std::array<FormulaEntry, FORMULA_MAX_ENTRIES>;

struct Expected {
  std::string symbol;
  float count;
};

struct Case {
  std::string input;
  std::string normalised;  // trimmed
  FormulaStatus status;
  std::vector<Expected> entries;
};

// Shown in test listings and failure messages.
void PrintTo(const Case& c, std::ostream* out) { *out << '\'' << c.input << '\''; }

struct Parsed {
  std::string text;  // all 80 characters
  FormulaStatus status;
  Entries entries;
};

Parsed parse(const std::string& input) {
  Parsed p;
  LineText text;
  text.assign(input);
  p.status = parse_formula(text, p.entries);
  p.text = std::string(text.view());
  return p;
}

std::string padded(std::string text) {
  text.resize(LINE_LENGTH, ' ');
  return text;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void expect_entries(const Parsed& p, const std::vector<Expected>& expected) {
  ASSERT_EQ(p.status, static_cast<FormulaStatus>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    std::string symbol = expected[i].symbol;
    symbol.resize(8, ' ');
    EXPECT_EQ(std::string(p.entries[i].symbol.view()), symbol);
    EXPECT_EQ(bits(p.entries[i].count), bits(expected[i].count))
        << p.entries[i].count << " vs " << expected[i].count;
  }
}

class ParseFormulaCase : public testing::TestWithParam<Case> {};

TEST_P(ParseFormulaCase, GivesNormalisedTextStatusAndEntries) {
  const Case& c = GetParam();
  const Parsed p = parse(c.input);
  EXPECT_EQ(p.text, padded(c.normalised));
  EXPECT_EQ(p.status, c.status);
  if (c.status > 0) expect_entries(p, c.entries);
}

const Case CASES[] = {
    // Fields, counts and the result order.
    {"C6 H12 O6", "C6 H12 O6", 3, {{"C", 6}, {"H", 12}, {"O", 6}}},
    {"C 6 H 12", "C6 H12", 2, {{"C", 6}, {"H", 12}}},
    {"   C6    H12  ", "C6 H12", 2, {{"C", 6}, {"H", 12}}},
    {"C6 H5 C H3", "C6 H5 C H3", 2, {{"C", 7}, {"H", 8}}},
    {"Fe0.5 O", "Fe0.5 O", 2, {{"O", 1}, {"Fe", 0.5f}}},
    {"Fe 0.5 O", "Fe0.5 O", 2, {{"O", 1}, {"Fe", 0.5f}}},
    {"Fe2. O", "Fe2. O", 2, {{"O", 1}, {"Fe", 2}}},
    {"C.5", "C.5", 1, {{"C", 0.5f}}},
    {"C .", "C.", 1, {{"C", 1}}},
    {"C12.25", "C12.25", 1, {{"C", 12.25f}}},
    {"C007", "C007", 1, {{"C", 7}}},
    {"C0", "C0", 1, {{"C", 0}}},
    {"Zn B Ba P S N O H C",
     "Zn B Ba P S N O H C",
     9,
     {{"C", 1}, {"H", 1}, {"O", 1}, {"N", 1}, {"S", 1}, {"P", 1}, {"B", 1}, {"Ba", 1}, {"Zn", 1}}},
    {"T D H", "T D H", 3, {{"H", 1}, {"D", 1}, {"T", 1}}},
    {"Zr Ac Lw Ku", "Zr Ac Lw Ku", 4, {{"Ac", 1}, {"Ku", 1}, {"Lw", 1}, {"Zr", 1}}},
    // Symbols: one field names one element, in any case.
    {"CH3", "CH3", -3, {}},
    {"NaCl", "NaCl", -3, {}},
    {"Na Cl", "Na Cl", 2, {{"Cl", 1}, {"Na", 1}}},
    {"CO", "CO", 1, {{"Co", 1}}},
    {"cO", "cO", 1, {{"Co", 1}}},
    {"cu so4", "cu so4", -3, {}},
    {"d2 O", "d2 O", 2, {{"O", 1}, {"D", 2}}},
    {"fE2 o", "fE2 o", 2, {{"O", 1}, {"Fe", 2}}},
    {"Lr", "Lr", -3, {}},
    {"Q", "Q", -3, {}},
    {"Nax", "Nax", -3, {}},
    // A point between two letters counts for the symbol they form.
    {"N.A", "N.A", 1, {{"Na", 1}}},
    // Groups.
    {"P (C H3)3", "P (C H3)3", 3, {{"C", 3}, {"H", 9}, {"P", 1}}},
    {"P (C H3) 3", "P (C H3)3", 3, {{"C", 3}, {"H", 9}, {"P", 1}}},
    {"((C H)2)3", "((C H)2)3", 2, {{"C", 6}, {"H", 6}}},
    {"U O2 (N O3)2 (H2 O)6", "U O2 (N O3)2 (H2 O)6", 4, {{"H", 12}, {"O", 14}, {"N", 2}, {"U", 1}}},
    {"( C H )2", "( C H )2", 2, {{"C", 2}, {"H", 2}}},
    {"(C) (H)", "(C) (H)", 2, {{"C", 1}, {"H", 1}}},
    {"(C)0.5", "(C)0.5", 1, {{"C", 0.5f}}},
    {"(C H)", "(C H)", 2, {{"C", 1}, {"H", 1}}},
    // Counts that belong to no element.
    {"", "", 0, {}},
    {"        ", "", 0, {}},
    {"2", "2", 0, {}},
    {"2 C", "2 C", 1, {{"C", 1}}},
    {"2 (C)", "2 (C)", 1, {{"C", 1}}},
    // -1: fields that touch.
    {"C6H12O6", "C6H12O6", -1, {}},
    {"(C)(H)", "(C)(H)", -1, {}},
    {"C(H)", "C(H)", -1, {}},
    {"(2C)", "(2C)", -1, {}},
    {"(2)", "(2)", -1, {}},
    {"( 2)", "(2)", -1, {}},
    {"2(C)", "2(C)", -1, {}},
    {"()", "()", -1, {}},
    {"( )", "( )", -1, {}},
    {"(C H3)P", "(C H3)P", -1, {}},
    // -2 to -5.
    {"C-H", "C-H", -2, {}},
    {"C\tH", "C\tH", -2, {}},
    {"\tC", "\tC", -2, {}},
    {"C \xC3\xA9", "C \xC3\xA9", -2, {}},
    {"C\x7F", "C\x7F", -2, {}},
    {"C{", "C{", -2, {}},
    {"(C H", "(C H", -4, {}},
    {"C H)", "C H)", -4, {}},
    {"((C)", "((C)", -4, {}},
    {"C1.5.5", "C1.5.5", -5, {}},
    {"C..", "C..", -5, {}},
    // The fault nearest the end of the text wins.
    {"H2O X-Y", "H2O X-Y", -2, {}},
    {"X-Y H2O", "X-Y H2O", -1, {}},
    {"C) Q", "C) Q", -3, {}},
    {"Q C)", "Q C)", -4, {}},
    {"C1.5.5 Q", "C1.5.5 Q", -3, {}},
};

// Cases are named by their row, so that test names stay the same from build to build.
INSTANTIATE_TEST_SUITE_P(Table, ParseFormulaCase, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) {
                           return "row" + std::to_string(info.index);
                         });

std::string nested(int depth, const std::string& inner, const std::string& multiplier) {
  std::string text(static_cast<std::size_t>(depth), '(');
  text += inner;
  for (int i = 0; i < depth; ++i) text += ")" + multiplier;
  return text;
}

TEST(ParseFormula, NestsTwentyFourGroupsButNotTwentyFive) {
  expect_entries(parse(nested(24, "C", "")), {{"C", 1}});
  expect_entries(parse(nested(24, "C", "2")), {{"C", 16777216}});
  EXPECT_EQ(parse(nested(25, "C", "")).status, FORMULA_UNBALANCED);
  // A closed group no longer counts toward the limit.
  expect_entries(parse(nested(24, "C", "") + " (H)"), {{"C", 1}, {"H", 1}});
  std::string siblings;
  for (int i = 0; i < 20; ++i) siblings += "(C) ";
  expect_entries(parse(siblings), {{"C", 20}});
}

// Thirty-one distinct elements, short symbols first so the text fits in 80 characters.
const char* const DISTINCT[] = {"B",  "C",  "D",  "F",  "H",  "I",  "K",  "N",  "O",  "P",  "S",
                                "T",  "U",  "V",  "W",  "Y",  "Ag", "Al", "Ba", "Be", "Ca", "Cd",
                                "Fe", "Ga", "He", "Li", "Mg", "Na", "Ni", "Zn", "Zr"};

std::string first_distinct(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(i ? " " : "") + DISTINCT[i];
  return text;
}

TEST(ParseFormula, TakesThirtyElementsButNotThirtyOne) {
  const Parsed thirty = parse(first_distinct(30));
  ASSERT_EQ(thirty.status, 30);
  const char* const order[] = {"C",  "H",  "O",  "N",  "S", "P",  "Ag", "Al", "B", "Ba",
                               "Be", "Ca", "Cd", "D",  "F", "Fe", "Ga", "He", "I", "K",
                               "Li", "Mg", "Na", "Ni", "T", "U",  "V",  "W",  "Y", "Zn"};
  for (int i = 0; i < 30; ++i) EXPECT_EQ(thirty.entries[i].symbol, order[i]) << i;
  EXPECT_EQ(parse(first_distinct(31)).status, FORMULA_TOO_MANY_ELEMENTS);

  std::string repeated = "C";
  for (int i = 1; i < 40; ++i) repeated += " C";
  expect_entries(parse(repeated), {{"C", 40}});
}

TEST(ParseFormula, RoundsCountsToSinglePrecisionAtEachStore) {
  // 0.2f, then 0.1f added in double and stored: the float nearest 0.3.
  expect_entries(parse("C0.1 H0.2 C0.2"), {{"C", 0.3f}, {"H", 0.2f}});
  expect_entries(parse("C16777217"), {{"C", 16777216.0f}});
  expect_entries(parse("C16777219"), {{"C", 16777220.0f}});
  // Decimals are scaled by powers of 0.1f, so 0.9 is 9 x 0.1f: one ulp above the float nearest 0.9.
  expect_entries(parse("C0.9"), {{"C", std::nextafter(0.9f, 1.0f)}});
  // 0.1f cubed by square-and-multiply, times 3, then stored.
  const double tenth = static_cast<double>(0.1f);
  expect_entries(parse("C.003"), {{"C", static_cast<float>(3.0 * (tenth * (tenth * tenth)))}});
  // Each multiplier applies in double before the one store.
  expect_entries(parse("((C0.1)3)3"), {{"C", static_cast<float>(0.1f * 3.0 * 3.0)}});
}

TEST(ParseFormula, CountsBeyondSinglePrecisionBecomeInfiniteOrNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  expect_entries(parse("C" + std::string(39, '9')), {{"C", inf}});
  expect_entries(parse("C" + std::string(79, '9')), {{"C", inf}});
  const std::string e20 = "1" + std::string(20, '0');
  expect_entries(parse("((C" + e20 + ")" + e20 + ")"), {{"C", inf}});
  // Just past the largest float a count still rounds to it; past half an ulp more it overflows.
  const std::string zeros(31, '0');
  expect_entries(parse("C34028235" + zeros), {{"C", std::numeric_limits<float>::max()}});
  expect_entries(parse("C34028236" + zeros), {{"C", inf}});
  // A zero count in a group whose multiplier overflowed.
  const Parsed nan = parse("(C0)" + std::string(39, '9'));
  ASSERT_EQ(nan.status, 1);
  EXPECT_TRUE(std::isnan(nan.entries[0].count));
  // A long run of decimals underflows to zero.
  expect_entries(parse("C." + std::string(77, '0') + "1"), {{"C", 0.0f}});
}

TEST(ParseFormula, TouchesEntriesOnlyUpToTheStatus) {
  Entries entries;
  for (FormulaEntry& e : entries) {
    e.symbol.assign("zz");
    e.count = -7.0f;
  }
  for (const char* text : {"", "2", "C-H", "H2O", "(C H", "C1.5.5", "CH3"}) {
    LineText formula;
    formula.assign(text);
    EXPECT_LE(parse_formula(formula, entries), 0) << text;
  }
  LineText formula;
  formula.assign("C2 H4");
  ASSERT_EQ(parse_formula(formula, entries), 2);
  for (std::size_t i = 2; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].symbol, "zz");
    EXPECT_EQ(entries[i].count, -7.0f);
  }
}

TEST(ParseFormula, NormalisesAllEightyPositions) {
  // A blank in the last position is never kept, and a full text keeps its last character.
  const std::string full = std::string(79, 'C').substr(0, 78) + " H";
  EXPECT_EQ(parse(full).text, full);
  EXPECT_EQ(parse(" " + std::string(79, '.')).text, std::string(79, '.') + " ");
  EXPECT_EQ(parse("C       .5  (H  )   2  ").text, padded("C.5 (H )2"));
}

// Random texts of all 256 byte values, biased toward formula characters: the parser must stay
// in range, and its normalised text must be a fixed point that parses to the same result.
TEST(ParseFormula, AnyEightyBytesGiveAStatusAndAStableText) {
  const std::string alphabet = "  CcHhOoNnFfEeAaUuZz0123456789..()";
  test_support::SeededRandom random(0x9E3779B97F4A7C15ull);
  for (int round = 0; round < 20000; ++round) {
    LineText text;
    const std::size_t length = random.below(LINE_LENGTH + 1);
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint32_t r = random.bits();
      text[i] = (r & 15) == 0 ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % alphabet.size()];
    }
    Entries entries;
    const FormulaStatus status = parse_formula(text, entries);
    ASSERT_GE(status, -6);
    ASSERT_LE(status, 30);

    const std::string normal(text.view());
    const std::size_t used = trimmed_length(text);
    for (std::size_t i = 0; i < used; ++i) {
      if (normal[i] != ' ') continue;
      ASSERT_NE(i, 0u) << normal;
      ASSERT_NE(normal[i + 1], ' ') << normal;
      ASSERT_FALSE(is_number_char(normal[i + 1])) << normal;
    }

    Entries again;
    const FormulaStatus second = parse_formula(text, again);
    ASSERT_EQ(std::string(text.view()), normal);
    ASSERT_EQ(second, status) << normal;
    for (FormulaStatus i = 0; i < status; ++i) {
      ASSERT_EQ(again[i].symbol, entries[i].symbol);
      ASSERT_EQ(bits(again[i].count), bits(entries[i].count));
    }
  }
}

TEST(IsNumberChar, HoldsForDigitsAndThePointOnly) {
  int count = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool expected = (c >= '0' && c <= '9') || c == '.';
    EXPECT_EQ(is_number_char(c), expected) << b;
    count += is_number_char(c);
  }
  EXPECT_EQ(count, 11);
}

TEST(TenPower, MultipliesSquaresLowestBitFirst) {
  EXPECT_EQ(ten_power(0), 1.0);
  EXPECT_EQ(ten_power(1), 10.0);
  for (int k = 0; k <= 22; ++k) EXPECT_EQ(ten_power(k), std::pow(10.0, k)) << k;  // exact
  // 23 = 10111b: 10 * 100 * 1e4, then 1e16.
  EXPECT_EQ(ten_power(23), 1e7 * 1e16);
  const double t = static_cast<double>(0.1f);
  EXPECT_EQ(ten_power(-1), t);
  EXPECT_EQ(ten_power(-2), t * t);
  // 5 = 101b: t, then t^4 from squaring twice.
  EXPECT_EQ(ten_power(-5), t * ((t * t) * (t * t)));
  EXPECT_NE(ten_power(-1), 0.1);
  // Extreme exponents finish without fault.
  EXPECT_TRUE(std::isinf(ten_power(std::numeric_limits<int>::max())));
  EXPECT_EQ(ten_power(std::numeric_limits<int>::min()), 0.0);
}

}  // namespace
}  // namespace refcif
