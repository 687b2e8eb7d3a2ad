#include "symmetry/atom_site.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/ascii_classes.hpp"
#include "common/fast_paths.hpp"
#include "common/short_decimal.hpp"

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

// The next field as a number. Most are a few digits with a point and nothing else: a short
// decimal (common/short_decimal.hpp), whose digits over a power of ten give the correctly rounded
// value in one division; the fraction's digits are taken eight at a time on the fast paths. Any
// other field goes to the general reading.
[[gnu::always_inline]] inline bool read_number(Scan& scan, double& value) {
  scan.skip_separators();
  const char* const start = scan.p;
  const ShortDecimalScan decimal =
      scan_short_decimal(start, scan.end, fast_paths() ? FractionScan::words : FractionScan::bytes);
  scan.p = decimal.end;
  if (decimal.read && scan.at_field_end()) {
    value = decimal.value;
    return true;
  }
  return read_general_number(scan.field_from(start), value);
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
  value = read ? number : 0;
  return read;
}

// The occupancy from the next field: a number from 0 on, else -1.
double read_occupancy(Scan& scan) {
  double value = 0;
  if (!read_number(scan, value) || !(value >= 0)) return -1;
  return value;
}

}  // namespace

AtomSiteRead read_atom_site(std::string_view atom_line, AtomSite& site) {
  Scan scan{atom_line.data(), atom_line.data() + atom_line.size()};
  site.label = scan.next_field();
  bool read = read_multiplicity(scan, site.multiplicity);
  scan.next_field();  // the Wyckoff letter
  for (double& coordinate : site.position.x) read = read_number(scan, coordinate) && read;
  site.occupancy = read_occupancy(scan);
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
        read_short_decimal_field(start, ends[3 + i] - starts[3 + i], site.position.x[i])) {
      continue;
    }
    Scan coordinate{start, end};
    read = read_number(coordinate, site.position.x[i]) && read;
  }
  Scan occupancy{atom_line + ends[5], end};
  site.occupancy = read_occupancy(occupancy);
  return read ? AtomSiteRead::read : AtomSiteRead::unreadable;
}

}  // namespace refcif
