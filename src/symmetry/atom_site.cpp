#include "symmetry/atom_site.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/ascii_classes.hpp"
#include "common/fast_paths.hpp"

namespace refcif {
namespace {

bool is_separator(char c) { return is_blank_or_tab(c); }

// The atom line read once from the front.
struct Scan {
  const char* p;
  const char* end;

  void skip_separators() {
    while (p != end && is_separator(*p)) ++p;
  }
  bool at_field_end() const { return p == end || is_separator(*p); }
  // The rest of the field from `start` on; the scan moves past it.
  std::string_view field_from(const char* start) {
    while (!at_field_end()) ++p;
    return {start, static_cast<std::size_t>(p - start)};
  }
  std::string_view next_field() {
    skip_separators();
    return field_from(p);
  }
};

// Digits, an optional point and fraction, an optional exponent: the shapes the CIF calls
// numbers (from_chars alone would also take "inf" and "nan"), with a standard uncertainty in
// parentheses at the end, "0.3874(2)".
bool read_general_number(std::string_view field, double& value) {
  if (!field.empty() && field.back() == ')') {
    const std::size_t open = field.rfind('(');
    if (open == std::string_view::npos || field.size() - open < 3) return false;
    for (char c : field.substr(open + 1, field.size() - open - 2)) {
      if (!is_digit(c)) return false;
    }
    field = field.substr(0, open);
  }
  std::size_t i = 0;
  const bool negative = !field.empty() && field[0] == '-';
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) ++i;
  const std::size_t number_start = i;
  std::size_t digits = 0;
  for (; i < field.size() && is_digit(field[i]); ++i) ++digits;
  if (i < field.size() && field[i] == '.') {
    for (++i; i < field.size() && is_digit(field[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < field.size() && is_digit(field[i])) ++i;
    if (i == exponent_start) return false;
  }
  if (i != field.size()) return false;
  const char* const first = field.data() + number_start;
  const auto result = std::from_chars(first, field.data() + field.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return false;
  if (negative) value = -value;
  return true;
}

constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t POWERS_OF_TEN_INTEGER[] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};

// The digits from `p` on (up to `end`), into `mantissa`, which wraps past 19 digits: a field of
// that many goes to the general reading anyway. Returns where they end. The places are kept in
// locals: a store through a char pointer could change a pointer held in memory, which would
// make the compiler write it back at every byte.
const char* scan_digits(const char* p, const char* end, std::uint64_t& mantissa) {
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
std::uint64_t not_digit_bytes(std::uint64_t values) {
  return (values | (values + 0x7676767676767676ull)) & 0x8080808080808080ull;
}

// The number that the first `digits` bytes of `values` (from 1 to 8, each a digit's value) spell.
std::uint64_t leading_digits_value(std::uint64_t values, std::size_t digits) {
  // The leading digits moved to the top, zeros before them, read as eight digits.
  std::uint64_t number = values << (8 * (8 - digits));
  number = number * 10 + (number >> 8);
  // Pairs in the even bytes, then fours in the even 16-bit halves, then all eight.
  number =
      (((number & 0x00FF00FF00FF00FFull) * ((100ull << 16) + 1)) >> 16) & 0x0000FFFF0000FFFFull;
  number = (number * ((10000ull << 32) + 1)) >> 32;
  return number & 0xFFFFFFFFull;
}

// The digits from `p` on, eight bytes at a time while eight are left on the line: each word's
// leading digits are found and added in a few arithmetic steps, without a branch per digit.
// Fractions have four or five digits, so most take one word. With read_short_decimal, 2 % fewer
// instructions in a run with -x (bench/README.md, "What each fast path buys").
const char* scan_digit_words(const char* p, const char* end, std::uint64_t& mantissa) {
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

// The next field as a number. Most are a few digits with a point and nothing else: their
// mantissa over a power of ten, both exact up to 15 digits, gives the correctly rounded value
// in one division. Any other field goes to the general reading.
[[gnu::always_inline]] inline bool read_number(Scan& scan, double& value) {
  scan.skip_separators();
  const char* const start = scan.p;
  const char* const end = scan.end;
  const char* p = start;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  std::uint64_t mantissa = 0;
  const char* const whole_start = p;
  p = scan_digits(p, end, mantissa);
  std::ptrdiff_t digits = p - whole_start;
  std::ptrdiff_t decimals = 0;
  if (p != end && *p == '.') {
    const char* const fraction_start = ++p;
    if (fast_paths()) p = scan_digit_words(p, end, mantissa);
    p = scan_digits(p, end, mantissa);
    decimals = p - fraction_start;
    digits += decimals;
  }
  scan.p = p;
  if (digits > 0 && digits <= 15 && scan.at_field_end()) {
    value = static_cast<double>(mantissa) / POWERS_OF_TEN[decimals];
    if (negative) value = -value;
    return true;
  }
  return read_general_number(scan.field_from(start), value);
}

// A field of `length` bytes from `p` read as read_number reads it, to the same double, when it is
// a plain decimal of at most eight bytes with its sign: its bytes taken as one word, the point
// taken out, the digits checked and added in a few arithmetic steps. False, with nothing read,
// for any other field. The eight bytes from `p` must be readable.
bool read_short_decimal(const char* p, std::size_t length, double& value) {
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
    value = static_cast<double>(leading_digits_value(values, digits)) / POWERS_OF_TEN[decimals];
    if (negative) value = -value;
    return true;
  }
}

// A whole number from 1 on, of at most nine digits.
bool read_multiplicity(Scan& scan, int& value) {
  scan.skip_separators();
  const char* const start = scan.p;
  int number = 0;
  while (scan.p != scan.end && is_digit(*scan.p) && scan.p - start < 9) {
    number = number * 10 + (*scan.p - '0');
    ++scan.p;
  }
  const bool read = scan.p != start && scan.at_field_end() && number > 0;
  scan.field_from(start);
  value = number;
  return read;
}

}  // namespace

AtomSiteRead read_atom_site(std::string_view atom_line, AtomSite& site) {
  Scan scan{atom_line.data(), atom_line.data() + atom_line.size()};
  site.label = scan.next_field();
  bool read = read_multiplicity(scan, site.multiplicity);
  scan.next_field();  // the Wyckoff letter
  for (double& coordinate : site.position.x) read = read_number(scan, coordinate) && read;
  return read ? AtomSiteRead::read : AtomSiteRead::unreadable;
}

AtomSiteRead read_atom_site(const char* atom_line, std::size_t length, const std::uint8_t* starts,
                            const std::uint8_t* ends, AtomSite& site) {
  // Each field read from its start as the scan of the whole line would, which stops at its end:
  // the rest of the line lets the digits be read eight at a time.
  const char* const end = atom_line + length;
  site.label = {atom_line + starts[0], static_cast<std::size_t>(ends[0] - starts[0])};
  Scan multiplicity{atom_line + starts[1], end};
  bool read = read_multiplicity(multiplicity, site.multiplicity);
  for (int i = 0; i < 3; ++i) {
    const char* const start = atom_line + starts[3 + i];
    if (fast_paths() &&
        read_short_decimal(start, ends[3 + i] - starts[3 + i], site.position.x[i])) {
      continue;
    }
    Scan coordinate{start, end};
    read = read_number(coordinate, site.position.x[i]) && read;
  }
  return read ? AtomSiteRead::read : AtomSiteRead::unreadable;
}

}  // namespace refcif
