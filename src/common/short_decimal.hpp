// The short decimal, the form most written numbers take: a sign, then at most 15 digits with at
// most one point among or after them ("-0.3874", "12", "5.", ".5"). Its digits make an integer
// below 10^15 < 2^53, and the power of ten it is divided by is at most 10^15; both are exact
// doubles, so one division rounds the value correctly: it is the double that a full conversion
// (from_chars, strtod) gives for the same text, and a float rounded from it is the float that
// the full conversion through a double gives. The atom site's x, y, z and the list reader's
// numbers take their values here; a text of any other form goes to the caller's full
// conversion.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace refcif {

// Up to 15 digits (below 2^53) and powers of ten up to 10^22 are exact in a double.
inline constexpr std::size_t SHORT_DECIMAL_MAX_DIGITS = 15;
inline constexpr int EXACT_MAX_POWER = 22;
inline constexpr double EXACT_POWERS_OF_TEN[EXACT_MAX_POWER + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of `digits` (below 2^53) times ten to `power`, |power| at most 22: one correctly
// rounded multiplication or division of two exact doubles.
inline double exact_decimal_value(std::uint64_t digits, int power) {
  const double whole = static_cast<double>(digits);
  return power < 0 ? whole / EXACT_POWERS_OF_TEN[-power] : whole * EXACT_POWERS_OF_TEN[power];
}

// The value of a short decimal: `digits` (below 2^53) with `decimals` of them (at most 15) after
// the point, negative when it has the sign '-' ("-0" is -0.0).
inline double short_decimal_value(std::uint64_t digits, std::size_t decimals, bool negative) {
  const double value = static_cast<double>(digits) / EXACT_POWERS_OF_TEN[decimals];
  return negative ? -value : value;
}

// The digits from `p` on (up to `end`), added to `mantissa`, which wraps past 19 digits: such a
// text is no short decimal anyway. Returns where they end. The places are kept in locals: a store
// through a char pointer could change a pointer held in memory, which would make the compiler
// write it back at every byte.
inline const char* scan_digits(const char* p, const char* end, std::uint64_t& mantissa) {
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// The bytes of `values` (a word of eight bytes less '0' each, the first in the lowest byte) that
// are no digit, as their high bits: such a byte has its value above 9, or wrapped below 0, so its
// high bit is set in the value or in the value plus 0x76. A borrow or carry it makes only reaches
// the bytes after it.
inline std::uint64_t not_digit_bytes(std::uint64_t values) {
  return (values | (values + 0x7676767676767676ull)) & 0x8080808080808080ull;
}

// The number that the first `digits` bytes of `values` (from 1 to 8, each a digit's value) spell.
inline std::uint64_t leading_digits_value(std::uint64_t values, std::size_t digits) {
  // The leading digits moved to the top, zeros before them, read as eight digits.
  std::uint64_t number = values << (8 * (8 - digits));
  number = number * 10 + (number >> 8);
  // Pairs in the even bytes, then fours in the even 16-bit halves, then all eight.
  number =
      (((number & 0x00FF00FF00FF00FFull) * ((100ull << 16) + 1)) >> 16) & 0x0000FFFF0000FFFFull;
  number = (number * ((10000ull << 32) + 1)) >> 32;
  return number & 0xFFFFFFFFull;
}

inline constexpr std::uint64_t POWERS_OF_TEN_INTEGER[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits from `p` on, as scan_digits adds them, eight bytes at a time while eight are left
// before `end`: each word's leading digits are found and added in a few arithmetic steps, without
// a branch per digit. Stops where scan_digits would, or before the last bytes, which scan_digits
// then takes. Fractions have four or five digits, so most take one word. With
// read_short_decimal_field, 2 % fewer instructions in a run with -x (bench/README.md, "What each
// fast path buys").
inline const char* scan_digit_words(const char* p, const char* end, std::uint64_t& mantissa) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);  // the first digit in the lowest byte
      const std::uint64_t values = word - 0x3030303030303030ull;
      const std::uint64_t not_digits = not_digit_bytes(values);
      const int digits = not_digits == 0 ? 8 : std::countr_zero(not_digits) / 8;
      if (digits == 0) return p;
      mantissa = mantissa * POWERS_OF_TEN_INTEGER[digits] +
                 leading_digits_value(values, static_cast<std::size_t>(digits));
      p += digits;
      if (digits < 8) return p;
    }
  }
  return p;
}

// How the digits after the point are taken: one at a time, or eight at a time while eight bytes
// are left (the same digits, fewer instructions for long fractions).
enum class FractionScan : bool { bytes, words };

struct ShortDecimalScan {
  const char* end;  // where the text of the form ends: the first byte that is none of it
  bool read;        // it has from 1 to 15 digits; else `value` is left 0
  double value;
};

// The text of the form [sign] {digit} [. {digit}] that begins at `p`, read no further than `end`:
// where it ends, and its value when it is a short decimal. Whatever follows it (a blank, an
// exponent, other bytes) is the caller's to judge.
[[gnu::always_inline]] inline ShortDecimalScan scan_short_decimal(const char* p, const char* end,
                                                                  FractionScan fraction_scan) {
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t mantissa = 0;
  const char* const whole_start = p;
  p = scan_digits(p, end, mantissa);
  std::size_t digits = static_cast<std::size_t>(p - whole_start);
  std::size_t decimals = 0;
  if (p != end && *p == '.') {
    const char* const fraction_start = ++p;
    if (fraction_scan == FractionScan::words) p = scan_digit_words(p, end, mantissa);
    p = scan_digits(p, end, mantissa);
    decimals = static_cast<std::size_t>(p - fraction_start);
    digits += decimals;
  }
  if (digits == 0 || digits > SHORT_DECIMAL_MAX_DIGITS) return {p, false, 0.0};
  return {p, true, short_decimal_value(mantissa, decimals, negative)};
}

// A field of `length` bytes from `p` read to the same double as scan_short_decimal reads it, when
// it is a short decimal of at most eight bytes with its sign, with nothing after it: its bytes
// taken as one word, the point taken out, the digits checked and added in a few arithmetic
// steps. False, with nothing read, for any other field. The eight bytes from `p` must be
// readable.
inline bool read_short_decimal_field(const char* p, std::size_t length, double& value) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    if (length == 0 || length > 8) return false;
    std::uint64_t word;
    std::memcpy(&word, p, 8);  // the first byte in the lowest
    const bool negative = static_cast<char>(word) == '-';
    if (negative || static_cast<char>(word) == '+') {
      word >>= 8;
      --length;
    }
    const auto below_byte = [](std::size_t bytes) {
      return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
    };
    // The first point: a byte of the word with the point's bits taken away is zero there.
    const std::uint64_t points = word ^ 0x2E2E2E2E2E2E2E2Eull;
    const std::uint64_t zero_bytes =
        (points - 0x0101010101010101ull) & ~points & 0x8080808080808080ull & below_byte(length);
    std::size_t digits = length;
    std::size_t decimals = 0;
    if (zero_bytes != 0) {
      const auto point = static_cast<std::size_t>(std::countr_zero(zero_bytes)) / 8;
      const std::uint64_t before = below_byte(point);
      word = (word & before) | ((word >> 8) & ~before);
      digits = length - 1;
      decimals = digits - point;
    }
    if (digits == 0) return false;
    const std::uint64_t values = word - 0x3030303030303030ull;
    if ((not_digit_bytes(values) & below_byte(digits)) != 0) return false;
    value = short_decimal_value(leading_digits_value(values, digits), decimals, negative);
    return true;
  }
}

}  // namespace refcif
