#include "records/output_editing.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/fast_paths.hpp"
#include "common/short_copy.hpp"

namespace refcif {

namespace {

// FLT_MAX has 39 integer digits; the smallest denormal, 2^-149, has 149 decimals, and no float
// has a nonzero decimal beyond that.
constexpr int FLOAT_INTEGER_DIGITS = 39;
constexpr int FLOAT_EXACT_DECIMALS = 149;

void fill(char* field, int count, char c) { std::fill_n(field, count, c); }

void asterisks(char* field, int width) { fill(field, width, '*'); }

// Blanks with `text` from the second character on, or asterisks when the field is too narrow.
void edit_non_finite(std::string_view text, int width, char* field) {
  if (static_cast<std::size_t>(width) < text.size() + 1) {
    asterisks(field, width);
    return;
  }
  fill(field, width, ' ');
  std::copy(text.begin(), text.end(), field + 1);
}

// Fw.d with d of at most this many decimals and a magnitude below 2^24 is done in integers: the
// significand (below 2^24) times 10^d stays below 2^54.
constexpr int QUICK_MAX_DECIMALS = 9;
constexpr int SIGNIFICAND_BITS = 24;
constexpr std::uint64_t POWERS_OF_TEN[QUICK_MAX_DECIMALS + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The widest field of the quick path: its text is put together in a buffer of that many bytes.
constexpr int QUICK_MAX_WIDTH = 32;

// The field from the rounded magnitude `scaled` (the value times 10^decimals); the layout of the
// digits is the general path's: no integer digit below 1, and a leading zero only where it fits.
// This layout and that of edit_fixed_by_conversion, the plain twin, are each other's oracle: the
// tests compare the two fields over many values in every layout up to F14.11
// (IntegerPathMatchesTheGeneralConversion), so a change to one is a change to the other.
// The text is put together from its last digit back, in blanks, and copied whole.
void place_scaled(std::uint64_t scaled, bool negative, int width, int decimals, char* field) {
  char text[QUICK_MAX_WIDTH];
  std::memset(text, ' ', sizeof text);
  char* first = text + sizeof text;
  std::uint64_t rest = scaled;
  for (int i = 0; i < decimals; ++i) {
    *--first = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  *--first = '.';
  const char* const point = first;
  for (; rest != 0; rest /= 10) *--first = static_cast<char>('0' + rest % 10);
  negative = negative && scaled != 0;  // -0.001 in F6.2 is 0.00, without its sign
  const long length = (text + sizeof text - first) + (negative ? 1 : 0);
  if (length > width) {
    asterisks(field, width);
    return;
  }
  if (first == point && length < width) *--first = '0';
  if (negative) *--first = '-';
  copy_short(field, text + sizeof text - width, static_cast<std::size_t>(width));
}

// The quick path of edit_fixed: false, writing nothing, when the value is outside its range.
bool edit_fixed_quickly(float value, int width, int decimals, char* field) {
  if (decimals > QUICK_MAX_DECIMALS || width > QUICK_MAX_WIDTH) return false;
  const auto pattern = std::bit_cast<std::uint32_t>(value);
  const auto biased_exponent = static_cast<int>((pattern >> 23) & 0xFF);
  // A normal float is significand * 2^-shift with the hidden bit set; zero is 0 * 2^0.
  std::uint64_t significand = pattern & 0x7FFFFF;
  int shift = 0;
  if (biased_exponent != 0) {
    significand |= std::uint64_t{1} << (SIGNIFICAND_BITS - 1);
    shift = 150 - biased_exponent;
  } else if (significand != 0) {
    return false;  // denormals: shifts beyond 64 bits
  }
  if (shift < 0 || shift >= 64) return false;
  const std::uint64_t product = significand * POWERS_OF_TEN[decimals];
  std::uint64_t scaled = product;
  if (shift > 0) {
    // Half to even on the bits shifted out.
    scaled = product >> shift;
    const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  place_scaled(scaled, (pattern >> 31) != 0, width, decimals, field);
  return true;
}

}  // namespace

void edit_fixed(float value, int width, int decimals, char* field) {
  if (width <= 0) return;
  assert(decimals >= 0);
  // In integers where the value allows: 15 % fewer instructions in a run with -q, 4 % with -x
  // (bench/README.md, "What each fast path buys").
  if (fast_paths() && decimals >= 0 && std::isfinite(value) &&
      edit_fixed_quickly(value, width, decimals, field)) {
    return;
  }
  edit_fixed_by_conversion(value, width, decimals, field);
}

namespace {

// fixed_fits by an edit of the value.
[[gnu::noinline]] bool fits_when_edited(float value, int width, int decimals) {
  std::string wide;
  char narrow[64] = {};
  char* field = narrow;
  if (width > static_cast<int>(sizeof narrow)) {
    wide.resize(static_cast<std::size_t>(width));
    field = wide.data();
  }
  edit_fixed(value, width, decimals, field);
  return field[0] != '*';
}

}  // namespace

bool fixed_fits(float value, int width, int decimals) {
  if (width <= 0) return true;
  // Below 10^r - 1 in magnitude, the rounded value has at most r integer digits: with r of
  // w - d - 1, or w - d - 2 for a sign, they leave room for the point and the decimals, so no
  // edit is needed to tell. Every cell number is checked so: 10 % fewer instructions in a run of
  // the real structures with -B (bench/README.md, "What each fast path buys").
  const int integer_room = width - decimals - (std::signbit(value) ? 2 : 1);
  if (fast_paths() && integer_room >= 1 && integer_room <= QUICK_MAX_DECIMALS &&
      std::fabs(double{value}) < static_cast<double>(POWERS_OF_TEN[integer_room] - 1)) {
    return true;
  }
  return fits_when_edited(value, width, decimals);
}

void edit_fixed_by_conversion(float value, int width, int decimals, char* field) {
  if (width <= 0) return;
  // edits_fit refuses a layout with negative decimals when the program is built.
  assert(decimals >= 0);
  decimals = std::max(decimals, 0);
  if (!std::isfinite(value)) {
    edit_non_finite(std::isnan(value) ? "NaN" : value < 0 ? "-Infinity" : "Infinity", width, field);
    return;
  }

  // The correctly rounded digits of the exact magnitude; to_chars breaks an exact tie to the
  // even digit (0.125 -> 0.12, 0.375 -> 0.38). A float converts to double exactly.
  const int exact_decimals = std::min(decimals, FLOAT_EXACT_DECIMALS);
  char digits[FLOAT_INTEGER_DIGITS + 1 + FLOAT_EXACT_DECIMALS + 8];
  const std::to_chars_result result =
      std::to_chars(digits, digits + sizeof digits, std::fabs(double{value}),
                    std::chars_format::fixed, exact_decimals);
  if (result.ec != std::errc{}) {
    asterisks(field, width);
    return;
  }
  const char* const start = digits;
  const char* const end = result.ptr;
  const char* const point = std::find(start, end, '.');
  const char* const fraction = point == end ? end : point + 1;

  const char* integer = start;
  if (point - start == 1 && *start == '0') integer = point;  // below 1: no integer digits
  const bool negative =
      std::signbit(value) && std::any_of(start, end, [](char c) { return c >= '1' && c <= '9'; });

  // The layout of the digits, as place_scaled lays out those of the integer path: the two are
  // each other's oracle in the tests, so a change to one is a change to the other.
  const long long integer_digits = point - integer;
  long long length = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (length > width) {
    asterisks(field, width);
    return;
  }
  const bool leading_zero = integer_digits == 0 && length < width;
  if (leading_zero) ++length;

  char* out = field;
  const int blanks = width - static_cast<int>(length);
  fill(out, blanks, ' ');
  out += blanks;
  if (negative) *out++ = '-';
  if (leading_zero) *out++ = '0';
  out = std::copy(integer, point, out);
  *out++ = '.';
  out = std::copy(fraction, end, out);
  fill(out, decimals - exact_decimals, '0');
}

void edit_integer(std::int32_t value, int width, char* field) {
  if (width <= 0) return;
  char digits[16];  // "-2147483648" is 11 characters
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const long long length = end - digits;
  if (error != std::errc{} || length > width) {
    asterisks(field, width);
    return;
  }
  const int blanks = width - static_cast<int>(length);
  fill(field, blanks, ' ');
  std::copy(digits, end, field + blanks);
}

void edit_text(std::string_view item, int width, char* field) {
  if (width <= 0) return;
  const std::size_t w = static_cast<std::size_t>(width);
  if (w <= item.size()) {
    std::copy_n(item.data(), w, field);
    return;
  }
  const std::size_t blanks = w - item.size();
  fill(field, static_cast<int>(blanks), ' ');
  std::copy(item.begin(), item.end(), field + blanks);
}

}  // namespace refcif
