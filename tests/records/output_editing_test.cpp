#include "records/output_editing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fast_paths.hpp"
#include "support/seeded_random.hpp"

namespace refcif {
namespace {

constexpr float bits(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }

constexpr float INF = bits(0x7F800000);
constexpr float QUIET_NAN = bits(0x7FC00000);
constexpr float NEGATIVE_NAN = bits(0xFFC00000);
constexpr float SIGNALLING_NAN = bits(0x7F800001);
constexpr float BELOW_TEN_THOUSAND = bits(0x461C3FFF);  // 9999.9990234375
constexpr float SMALLEST_DENORMAL = bits(0x00000001);   // 2^-149
constexpr float LARGEST_DENORMAL = bits(0x007FFFFF);    // 1.1754942e-38

// The exact values and digits in the comments and rows below (FLT_MAX, the values near a tie)
// come from derive_decimal_digits.py beside this file, which rounds with Python's decimal module.

// Runs an editor on a field pre-filled with a marker and surrounded by guard bytes, so that a
// position left unwritten or a byte written outside the field shows up.
template <typename Edit>
std::string edited(int width, Edit edit) {
  constexpr std::size_t GUARD = 8;
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  std::string buffer(GUARD, '@');
  buffer.append(w, '\x01');
  buffer.append(GUARD, '@');
  edit(buffer.data() + GUARD);
  EXPECT_EQ(buffer.substr(0, GUARD), std::string(GUARD, '@')) << "written before the field";
  EXPECT_EQ(buffer.substr(GUARD + w), std::string(GUARD, '@')) << "written after the field";
  return buffer.substr(GUARD, w);
}

struct FixedCase {
  int width;
  int decimals;
  float value;
  std::string_view expected;
};

// Every row through edit_fixed, which takes its integer path where it can, and through the
// general conversion.
template <std::size_t N>
void expect_fixed(const FixedCase (&cases)[N]) {
  for (const auto editor : {edit_fixed, edit_fixed_by_conversion}) {
    for (const FixedCase& c : cases) {
      const std::string text =
          edited(c.width, [&](char* field) { editor(c.value, c.width, c.decimals, field); });
      EXPECT_EQ(text, c.expected) << "F" << c.width << "." << c.decimals << " of " << std::hexfloat
                                  << c.value << " (bits 0x" << std::hex
                                  << std::bit_cast<std::uint32_t>(c.value) << ")";
    }
  }
}

// The integer path against the general conversion over many floats: random bit patterns, values
// near the decimal ties of two and three places, and exact binary ties, in every field up to
// F14.11 and both signs.
TEST(EditFixed, IntegerPathMatchesTheGeneralConversion) {
  test_support::SeededRandom random(12345);
  std::vector<float> values;
  for (int i = 0; i < 20000; ++i) values.push_back(bits(random.bits()));
  for (int i = 0; i < 20000; ++i) {
    // Random magnitudes below 2^25, where the integer path ends.
    values.push_back(std::ldexp(static_cast<float>(random.bits() >> 8),
                                static_cast<int>(random.below(50)) - 48));
  }
  for (int k = 0; k < 20000; ++k) {
    values.push_back(static_cast<float>(k) / 200.0f);  // x.xx5 and its neighbours
    values.push_back(std::nextafter(static_cast<float>(k) * 0.005f, 0.0f));
    values.push_back(static_cast<float>(k) / 1024.0f);  // exact ties at several places
  }
  values.push_back(16777215.0f);
  values.push_back(16777216.0f);
  values.push_back(33554430.0f);
  values.push_back(bits(0x2B800000));  // 2^-40, where the shift reaches 64 bits
  values.push_back(bits(0x2C000000));  // 2^-39
  int mismatches = 0;
  for (const float magnitude : values) {
    for (const float value : {magnitude, -magnitude}) {
      for (int decimals = 0; decimals <= 11; ++decimals) {
        for (const int width : {decimals + 1, decimals + 3, 14}) {
          const std::string quick =
              edited(width, [&](char* field) { edit_fixed(value, width, decimals, field); });
          const std::string general = edited(
              width, [&](char* field) { edit_fixed_by_conversion(value, width, decimals, field); });
          if (quick != general && ++mismatches <= 10) {
            ADD_FAILURE() << "F" << width << "." << decimals << " of " << std::hexfloat << value
                          << ": '" << quick << "', the general conversion '" << general << "'";
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Whether a value fits its field, told with or without an edit, is what the edit shows: near
// every power of ten a field's integer digits reach, with both signs and both paths.
TEST(EditFixed, FitsAsTheEditShows) {
  std::vector<float> values = {0.0f, 1.0f, 9.5f, 99.999f, 999.9999f, 9999.9999f, 99999999.0f};
  for (float power = 1.0f; power < 1e12f; power *= 10.0f) {
    for (const float near : {power, power - 1.0f, power - 0.5f, power - 0.0051f, power + 0.5f}) {
      values.push_back(near);
      values.push_back(std::nextafter(near, 0.0f));
      values.push_back(std::nextafter(near, 2 * near));
    }
  }
  const Paths before = chosen_paths;
  for (const Paths paths : {Paths::fast, Paths::plain}) {
    chosen_paths = paths;
    for (const float magnitude : values) {
      for (const float value : {magnitude, -magnitude}) {
        for (const auto& field : {std::pair{6, 2}, {7, 3}, {9, 4}, {12, 2}, {3, 0}}) {
          const int width = field.first;
          const int decimals = field.second;
          const std::string text =
              edited(width, [&](char* out) { edit_fixed(value, width, decimals, out); });
          EXPECT_EQ(fixed_fits(value, width, decimals), text[0] != '*')
              << "F" << width << "." << decimals << " of " << value << ": '" << text << "'";
        }
      }
    }
  }
  chosen_paths = before;
}

TEST(EditFixed, CellAndVolumeFields) {
  const FixedCase cases[] = {
      {9, 4, 5.4321f, "   5.4321"},
      {9, 4, 0.5f, "   0.5000"},
      {9, 4, -0.5f, "  -0.5000"},
      {9, 4, 12345.0f, "*********"},
      {9, 4, 9999.99995f, "*********"},  // the nearest float is 10000 itself
      {9, 4, BELOW_TEN_THOUSAND, "9999.9990"},
      {9, 4, -BELOW_TEN_THOUSAND, "*********"},
      {7, 3, 90.0f, " 90.000"},
      {7, 3, 1000.0f, "*******"},
      {7, 3, -99.999f, "-99.999"},
      {7, 3, -100.0f, "*******"},
      {12, 2, 1234.5678f, "     1234.57"},
      {12, 2, 1.0e8f, "100000000.00"},
      {12, 2, 1.0e9f, "************"},
  };
  expect_fixed(cases);
}

TEST(EditFixed, ZeroBeforeThePointAndMinusSign) {
  const FixedCase cases[] = {
      {6, 2, 0.5f, "  0.50"},
      {6, 2, -0.5f, " -0.50"},
      {5, 2, -0.5f, "-0.50"},
      {4, 2, 0.5f, "0.50"},
      {4, 2, -0.5f, "-.50"},  // one wider than ".50": the minus sign takes the zero's place
      {3, 2, 0.5f, ".50"},
      {3, 2, -0.5f, "***"},
      {2, 2, 0.5f, "**"},
      // Rounding to zero drops the minus sign, and with it the need for its column.
      {6, 2, -0.004f, "  0.00"},
      {6, 2, -0.0f, "  0.00"},
      {6, 2, 0.0f, "  0.00"},
      {3, 2, -0.004f, ".00"},
      {4, 2, -0.004f, "0.00"},
      // Whether the value is below 1 is decided after rounding.
      {6, 2, 0.996f, "  1.00"},
      {4, 2, 0.996f, "1.00"},
      {4, 2, -0.996f, "****"},
      {5, 2, -0.996f, "-1.00"},
      {6, 2, -0.994f, " -0.99"},
      {6, 2, 1.5f, "  1.50"},
      {6, 2, -12.25f, "-12.25"},
      {6, 2, -123.0f, "******"},
  };
  expect_fixed(cases);
}

TEST(EditFixed, RoundsTheExactBinaryValueHalfToEven) {
  const FixedCase cases[] = {
      {6, 2, 0.125f, "  0.12"},  // exact ties
      {6, 2, 0.375f, "  0.38"},
      {6, 2, 0.625f, "  0.62"},
      {6, 2, -0.125f, " -0.12"},
      {6, 2, -0.375f, " -0.38"},
      {6, 2, 0.045f, "  0.05"},  // the float is 0.0450000018, above the tie
      {6, 2, 1.005f, "  1.00"},  // the float is 1.0049999952, below it
      {6, 2, 999.994f, "999.99"},
      {6, 2, 999.995f, "999.99"},  // the float is 999.9949951171875
      {6, 2, 999.996f, "******"},
      {4, 0, 0.5f, "  0."},
      {4, 0, 1.5f, "  2."},
      {4, 0, 2.5f, "  2."},
      {4, 0, -0.5f, "  0."},
      {4, 0, -1.5f, " -2."},
      {2, 0, 0.4f, "0."},
      {1, 0, 0.4f, "."},
      {8, 5, 0.015625f, " 0.01562"},  // 2^-6: a tie at the fifth decimal
  };
  expect_fixed(cases);
}

TEST(EditFixed, ExtremeMagnitudes) {
  const FixedCase cases[] = {
      {12, 2, FLT_MAX, "************"},
      {42, 0, FLT_MAX, "  340282346638528859811704183484516925440."},
      {43, 2, -FLT_MAX, "-340282346638528859811704183484516925440.00"},
      {42, 2, -FLT_MAX, "******************************************"},
      {6, 2, SMALLEST_DENORMAL, "  0.00"},
      {6, 2, -SMALLEST_DENORMAL, "  0.00"},
      {6, 2, LARGEST_DENORMAL, "  0.00"},
      {6, 2, FLT_MIN, "  0.00"},
      {47, 45, SMALLEST_DENORMAL, "0.000000000000000000000000000000000000000000001"},
      {48, 45, -SMALLEST_DENORMAL, "-0.000000000000000000000000000000000000000000001"},
      {47, 44, SMALLEST_DENORMAL, " 0.00000000000000000000000000000000000000000000"},
      // Rounds to zero: no minus sign.
      {48, 44, -SMALLEST_DENORMAL, "  0.00000000000000000000000000000000000000000000"},
  };
  expect_fixed(cases);
}

TEST(EditFixed, DecimalsBeyondTheExactExpansionAreZeros) {
  // 2^-149 has 149 decimals; derive_decimal_digits.py beside this file writes them out.
  const std::string digits =
      "140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818"
      "836212158203125";
  const std::string exact = "0." + std::string(44, '0') + digits;
  ASSERT_EQ(exact.size(), 151u);
  const std::string padded = exact + "000";
  const std::string negative = "-" + padded;
  const std::string without_zero = padded.substr(1);
  const std::string asterisks(152, '*');
  const FixedCase cases[] = {
      {151, 149, SMALLEST_DENORMAL, exact},         // every decimal of the expansion
      {154, 152, SMALLEST_DENORMAL, padded},        // three zeros beyond it
      {155, 152, -SMALLEST_DENORMAL, negative},     // and the minus sign
      {153, 152, SMALLEST_DENORMAL, without_zero},  // no room for the zero before the point
      {152, 152, SMALLEST_DENORMAL, asterisks},     // no room for the point
  };
  expect_fixed(cases);
}

TEST(EditFixed, ValuesThatAreNotFinite) {
  const FixedCase cases[] = {
      {12, 2, QUIET_NAN, " NaN        "},
      {12, 2, NEGATIVE_NAN, " NaN        "},
      {12, 2, SIGNALLING_NAN, " NaN        "},
      {12, 2, INF, " Infinity   "},
      {12, 2, -INF, " -Infinity  "},
      {4, 1, QUIET_NAN, " NaN"},
      {3, 1, QUIET_NAN, "***"},
      {9, 4, INF, " Infinity"},
      {8, 4, INF, "********"},
      {10, 2, -INF, " -Infinity"},
      {9, 4, -INF, "*********"},
      {1, 0, INF, "*"},
  };
  expect_fixed(cases);
}

TEST(EditFixed, DegenerateFields) {
  const FixedCase cases[] = {
      {0, 0, 1.0f, ""},
      {-3, 2, 1.0f, ""},
      {0, 2, QUIET_NAN, ""},
  };
  expect_fixed(cases);
  // No layout has negative decimals: edits_fit refuses them, and the editor asserts it.
  char field[5];
  EXPECT_DEBUG_DEATH(edit_fixed(1.0f, 5, -1, field), "decimals >= 0");
}

std::string integer(std::int32_t value, int width) {
  return edited(width, [&](char* field) { edit_integer(value, width, field); });
}

TEST(EditInteger, RightJustifiedOrAsterisks) {
  EXPECT_EQ(integer(7000001, 7), "7000001");
  EXPECT_EQ(integer(1, 7), "      1");
  EXPECT_EQ(integer(0, 7), "      0");
  EXPECT_EQ(integer(0, 1), "0");
  EXPECT_EQ(integer(10000000, 7), "*******");
  EXPECT_EQ(integer(9999999, 7), "9999999");
  EXPECT_EQ(integer(-123456, 7), "-123456");
  EXPECT_EQ(integer(-1234567, 7), "*******");
  EXPECT_EQ(integer(-1, 1), "*");
  EXPECT_EQ(integer(-1, 2), "-1");
  EXPECT_EQ(integer(INT32_MIN, 11), "-2147483648");
  EXPECT_EQ(integer(INT32_MIN, 14), "   -2147483648");
  EXPECT_EQ(integer(INT32_MIN, 10), "**********");
  EXPECT_EQ(integer(INT32_MAX, 10), "2147483647");
  EXPECT_EQ(integer(INT32_MAX, 9), "*********");
  EXPECT_EQ(integer(5, 0), "");
}

std::string text(std::string_view item, int width) {
  return edited(width, [&](char* field) { edit_text(item, width, field); });
}

TEST(EditText, CutsOrRightJustifies) {
  EXPECT_EQ(text("Fe      ", 2), "Fe");
  EXPECT_EQ(text("Fe", 2), "Fe");
  EXPECT_EQ(text("Fe", 5), "   Fe");
  EXPECT_EQ(text(" O      ", 2), " O");
  EXPECT_EQ(text("Fe  ", 6), "  Fe  ");  // the item's trailing blanks stay
  EXPECT_EQ(text("", 3), "   ");
  EXPECT_EQ(text("abc", 0), "");
}

}  // namespace
}  // namespace refcif
