#include "common/short_decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/seeded_random.hpp"

namespace refcif {
namespace {

// The double the full conversion gives for a text from_chars reads (it takes no '+').
double full_conversion(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ec, std::errc()) << text;
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

// Equal as bits: -0.0 is not 0.0 here.
void expect_same_double(double got, double expected, std::string_view text) {
  std::uint64_t got_bits = 0;
  std::uint64_t expected_bits = 0;
  std::memcpy(&got_bits, &got, sizeof got);
  std::memcpy(&expected_bits, &expected, sizeof expected);
  EXPECT_EQ(got_bits, expected_bits) << "'" << text << "': " << got << " for " << expected;
}

constexpr FractionScan BOTH_SCANS[] = {FractionScan::bytes, FractionScan::words};

// Where the form ends and whether it is a short decimal; its value is the full conversion's of
// the text up to there.
TEST(ShortDecimal, ScanTakesTheFormAndItsValue) {
  const struct {
    std::string_view text;
    std::size_t end;
    bool read;
  } cases[] = {
      // No digits: a lone sign or point is of the form, but no number.
      {"", 0, false},
      {"+", 1, false},
      {"-", 1, false},
      {".", 1, false},
      {"-.", 2, false},
      {"x1", 0, false},
      {"--1", 1, false},
      {"+-1", 1, false},
      // A sign, digits and one point, anywhere among or after them.
      {"0", 1, true},
      {"-0", 2, true},
      {"+7", 2, true},
      {"0.3874", 6, true},
      {"-0.25", 5, true},
      {".5", 2, true},
      {"-.5", 3, true},
      {"5.", 2, true},
      {"+1.", 3, true},
      {"007.50", 6, true},
      // Up to 15 digits, leading and trailing zeros counted; more are for the full conversion.
      {"123456789012345", 15, true},
      {"-98765.4321098765", 17, true},
      {".000000000000001", 16, true},
      {"0.99999999999999", 16, true},
      {"1234567890123456", 16, false},
      {"0.000000000000001", 17, false},
      {"0.12345678901234567890", 22, false},
      // The form ends at an exponent, a second point, an uncertainty or any other byte: the caller
      // judges what follows.
      {"1e5", 1, true},
      {"2.5E-3", 3, true},
      {"1.2.3", 3, true},
      {"1.5x", 3, true},
      {"12a", 2, true},
      {"0.3874(2)", 6, true},
      {"0.5 0.25", 3, true},
      {"0.123456789012\t", 14, true},
      {"-1,", 2, true},
  };
  for (const auto& c : cases) {
    for (const FractionScan scan : BOTH_SCANS) {
      const ShortDecimalScan got =
          scan_short_decimal(c.text.data(), c.text.data() + c.text.size(), scan);
      EXPECT_EQ(static_cast<std::size_t>(got.end - c.text.data()), c.end) << "'" << c.text << "'";
      EXPECT_EQ(got.read, c.read) << "'" << c.text << "'";
      if (got.read && c.read) {
        expect_same_double(got.value, full_conversion(c.text.substr(0, c.end)), c.text);
      }
    }
  }
}

// Random short decimals of 1 to 15 digits, the point anywhere or nowhere, with either sign: the
// scan on both fraction reads and the word read of a field agree with the full conversion.
TEST(ShortDecimal, EveryReadingGivesTheFullConversionsDouble) {
  test_support::SeededRandom random(0x2545F4914F6CDD1Dull);
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    const std::uint64_t sign = random.below(3);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    const std::uint64_t digits = 1 + random.below(SHORT_DECIMAL_MAX_DIGITS);
    const std::uint64_t point = random.below(digits + 2);  // digits + 1: none
    for (std::uint64_t d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random.below(10));
    }
    if (point == digits) text += '.';
    const double expected = full_conversion(text);
    for (const FractionScan scan : BOTH_SCANS) {
      const ShortDecimalScan got = scan_short_decimal(text.data(), text.data() + text.size(), scan);
      ASSERT_TRUE(got.read) << text;
      ASSERT_EQ(got.end, text.data() + text.size()) << text;
      expect_same_double(got.value, expected, text);
    }
    // A sign, 15 digits and a point at the most, and a word of eight bytes read past them.
    char field[32];
    std::memset(field, '9', sizeof field);  // the bytes after the field must not count
    std::memcpy(field, text.data(), text.size());
    double value = 0.0;
    ASSERT_EQ(read_short_decimal_field(field, text.size(), value), text.size() <= 8) << text;
    if (text.size() <= 8) expect_same_double(value, expected, text);
  }
}

// The word read takes fields of up to eight bytes with nothing but the form in them, and declines
// every other field, which then takes the general reading. The bytes after a field in its word,
// digits or points ("10" before " 0.5"), are none of it.
TEST(ShortDecimal, FieldReadDeclinesAllButAShortDecimal) {
  const struct {
    std::string_view field;
    bool read;
  } cases[] = {
      {"0", true},        {"-0", true},         {"0.3874", true},   {"-0.3874", true},
      {"+.5", true},      {"5.", true},         {"12345678", true}, {"-1234567", true},
      {"1234.567", true}, {".1234567", true},   {"", false},        {"-", false},
      {"+", false},       {".", false},         {"-.", false},      {"123456789", false},
      {"0.123456", true}, {"0.1234567", false}, {"1.2.3", false},   {"1e5", false},
      {"1.5x", false},    {"--1", false},       {"1-", false},      {"0.5(3)", false},
      {"1 2", false},     {"\xB0", false},      {"/", false},       {":", false},
      {"10", true},       {"1234567", true},
  };
  for (const char after : {'5', '.'}) {
    for (const auto& c : cases) {
      char field[16];
      std::memset(field, after, sizeof field);
      std::memcpy(field, c.field.data(), c.field.size());
      double value = -1.0;
      EXPECT_EQ(read_short_decimal_field(field, c.field.size(), value), c.read)
          << "'" << c.field << "' before '" << after << "'";
      if (c.read) {
        expect_same_double(value, full_conversion(c.field), c.field);
      } else {
        EXPECT_EQ(value, -1.0) << "'" << c.field << "': nothing read";
      }
    }
  }
}

// Digits times any power of ten from 10^-22 to 10^22: one exact operation, the full conversion's
// double.
TEST(ShortDecimal, ExactDecimalValueIsCorrectlyRounded) {
  for (const std::uint64_t digits :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{3874},
        std::uint64_t{123456789}, std::uint64_t{999999999999999}, std::uint64_t{314159265358979}}) {
    for (int power = -EXACT_MAX_POWER; power <= EXACT_MAX_POWER; ++power) {
      const std::string text = std::to_string(digits) + "e" + std::to_string(power);
      expect_same_double(exact_decimal_value(digits, power), full_conversion(text), text);
    }
  }
}

// The eight-at-a-time digits stop where the byte-at-a-time ones do, with the same mantissa,
// whatever stops them and wherever.
TEST(ShortDecimal, DigitWordsMatchDigitBytes) {
  const std::string digits = "31415926535897932384";
  for (const char stop : {' ', '.', 'e', '/', ':', '(', '\0', '\xFF'}) {
    for (std::size_t length = 0; length <= digits.size(); ++length) {
      std::string text = digits.substr(0, length) + stop + "123456789";
      for (const std::size_t end : {length, length + 1, text.size()}) {
        std::uint64_t by_bytes = 0;
        std::uint64_t by_words = 0;
        const char* const first = text.data();
        const char* const bytes_end = scan_digits(first, first + end, by_bytes);
        const char* words_end = scan_digit_words(first, first + end, by_words);
        words_end = scan_digits(words_end, first + end, by_words);
        EXPECT_EQ(words_end, bytes_end) << length << " digits, stop " << int{stop};
        EXPECT_EQ(by_words, by_bytes) << length << " digits, stop " << int{stop};
      }
    }
  }
}

}  // namespace
}  // namespace refcif
