#include "rows/displacement_column.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "cif/bare_values.hpp"
#include "common/ascii_classes.hpp"
#include "common/fast_paths.hpp"
#include "common/fixed_text.hpp"
#include "common/short_decimal.hpp"
#include "rows/atom_line_scan.hpp"
#include "rows/plain_row.hpp"

namespace refcif {

namespace {

std::size_t skip_digits(std::string_view text, std::size_t i) {
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

// The number's value, its uncertainty left off.
double number_value(std::string_view field) {
  const std::size_t open = field.find('(');
  if (open != field.npos) field = field.substr(0, open);
  // A short decimal, as nearly every displacement is, takes one division: the full
  // conversion's double (common/short_decimal.hpp), without its search for an exponent.
  if (fast_paths()) {
    const ShortDecimalScan scan =
        scan_short_decimal(field.data(), field.data() + field.size(), FractionScan::bytes);
    if (scan.read && scan.end == field.data() + field.size()) return scan.value;
  }
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0;
  const auto read = std::from_chars(field.data(), field.data() + field.size(), value);
  if (read.ec == std::errc()) return value;
  if (read.ec != std::errc::result_out_of_range) return 0;
  // Past what a double holds ("9e1061"), or below its normal range: the value a reader takes,
  // as strtod gives it (the largest value, or 0 or a subnormal), so that a huge displacement
  // counts among the large ones as 9e300 does. The field is a CIF number of a few characters.
  char text[DISPLACEMENT_VALUE_MAX + 1];
  const std::size_t length = std::min(field.size(), DISPLACEMENT_VALUE_MAX);
  std::memcpy(text, field.data(), length);
  text[length] = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

const DisplacementKind* displacement_kind(Displacement kind) {
  switch (kind) {
    case Displacement::u: return &U_DISPLACEMENT;
    case Displacement::b: return &B_DISPLACEMENT;
    case Displacement::none: break;
  }
  return nullptr;
}

std::string_view displacement_tag(Displacement kind) {
  const DisplacementKind* const found = displacement_kind(kind);
  return found != nullptr ? found->column : std::string_view();
}

bool is_cif_number(std::string_view field) {
  std::size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  const std::size_t whole = skip_digits(field, i);
  bool digits = whole > i;
  i = whole;
  if (i < field.size() && field[i] == '.') {
    const std::size_t fraction = skip_digits(field, i + 1);
    digits = digits || fraction > i + 1;
    i = fraction;
  }
  if (!digits) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < field.size() && (field[k] == '+' || field[k] == '-')) ++k;
    const std::size_t exponent = skip_digits(field, k);
    if (exponent == k) return false;
    i = exponent;
  }
  if (i < field.size() && field[i] == '(') {
    const std::size_t su = skip_digits(field, i + 1);
    if (su == i + 1 || su >= field.size() || field[su] != ')') return false;
    i = su + 1;
  }
  return i == field.size();
}

std::string_view displacement_value(std::string_view field) {
  if (field.size() > DISPLACEMENT_VALUE_MAX || !is_cif_number(field)) return "?";
  return field;
}

namespace {

// The eighth field, a field at a time.
std::string_view eighth_field_fallback(std::string_view line) {
  std::size_t position = 0;
  std::string_view field;
  for (std::size_t n = 0; n < ATOM_ROW_VALUES; ++n) {
    field = next_field(line, position);
    if (field.empty()) return {};
  }
  return field;
}

#if defined(__SSE2__) || defined(_M_X64)
// The same field found by the blanks and tabs of 16 bytes at a time: where a field starts is a
// byte of neither after one of them (or at the line's start), and the eighth start's field ends
// at the next one, or at the line's end.
std::string_view eighth_field_sse2(std::string_view line) {
  const std::size_t size = line.size();
  std::size_t fields = 0;
  std::uint32_t after_separator = 1;
  std::size_t start = 0;
  bool in_eighth = false;
  for (std::size_t base = 0; base < size; base += 16) {
    const char* block = line.data() + base;
    char tail[16];
    if (size - base < 16) {
      // Blanks past the line's end end a field there.
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, block, size - base);
      block = tail;
    }
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const auto separators = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
    if (in_eighth) {
      if (separators != 0) return line.substr(start, base + std::countr_zero(separators) - start);
      continue;
    }
    for (std::uint32_t starts = ~separators & ((separators << 1) | after_separator) & 0xFFFF;
         starts != 0; starts &= starts - 1) {
      if (++fields < ATOM_ROW_VALUES) continue;
      const auto first = static_cast<unsigned>(std::countr_zero(starts));
      start = base + first;
      const std::uint32_t ends = separators & (~std::uint32_t{0} << first);
      if (ends != 0) return line.substr(start, base + std::countr_zero(ends) - start);
      in_eighth = true;
      break;
    }
    after_separator = (separators >> 15) & 1;
  }
  return in_eighth ? line.substr(start) : std::string_view();
}
#endif

}  // namespace

std::string_view eighth_field(std::string_view line, bool whole) {
  // Found by vector compares where the compiler targets SSE2, once for every atom line in the
  // first pass: 4 % fewer instructions in a run of the real structures with -B -x, 7 % of the
  // generated ones (bench/README.md, "What each fast path buys").
#if defined(__SSE2__) || defined(_M_X64)
  const std::string_view field =
      fast_paths() ? eighth_field_sse2(line) : eighth_field_fallback(line);
#else
  const std::string_view field = eighth_field_fallback(line);
#endif
  if (field.empty()) return {};
  // A field that reaches the end of a line's start may go on after it.
  if (!whole && field.data() + field.size() == line.data() + line.size()) return {};
  return field;
}

void DisplacementTally::add(std::string_view eighth) {
  ++lines;
  if (eighth.size() > DISPLACEMENT_VALUE_MAX || !is_cif_number(eighth)) return;
  const double value = number_value(eighth);
  if (!(value > 0)) return;
  const int band = value < DISPLACEMENT_U_BELOW ? 0 : value > DISPLACEMENT_B_ABOVE ? 2 : 1;
  if (count[band] == 0 || value < least[band]) least[band] = value;
  if (count[band] == 0 || value > most[band]) most[band] = value;
  ++count[band];
}

double DisplacementTally::median() const {
  const std::uint64_t n = values();
  if (n == 0) return 0;
  // The value at place k (from 0) in ascending order, when it is the least or the most of its
  // band, or any value of its band: the median is only compared with the bands' bounds.
  const auto at = [&](std::uint64_t k, bool upper) {
    for (int band = 0; band < 3; ++band) {
      if (k < count[band]) {
        if (k == 0) return least[band];
        if (k == count[band] - 1) return most[band];
        return upper ? most[band] : least[band];
      }
      k -= count[band];
    }
    return most[2];
  };
  if (n % 2 == 1) return at(n / 2, false);
  return (at(n / 2 - 1, false) + at(n / 2, true)) / 2;
}

Displacement DisplacementTally::decide() const {
  if (values() == 0) return Displacement::none;
  const double middle = median();
  if (middle < DISPLACEMENT_U_BELOW) return Displacement::u;
  if (middle > DISPLACEMENT_B_ABOVE) return Displacement::b;
  return Displacement::none;
}

std::string_view no_displacement_column_warning(const DisplacementTally& tally) {
  static_assert(DISPLACEMENT_U_BELOW == 0.1 && DISPLACEMENT_B_ABOVE == 0.2,
                "the texts name the bounds");
  return tally.values() == 0
             ? "no displacement column: no displacement is a positive number; give "
               "--displacement=U or --displacement=B"
             : "no displacement column: the median of the positive displacements is between 0.1 "
               "and 0.2, neither U nor B; give --displacement=U or --displacement=B";
}

std::string_view given_displacement_warning(const DisplacementTally& tally, Displacement given) {
  static_assert(DISPLACEMENT_U_BELOW == 0.1 && DISPLACEMENT_B_ABOVE == 0.2,
                "the texts name the bounds");
  const Displacement decided = tally.decide();
  if (given == Displacement::u && decided == Displacement::b) {
    return "the median of the positive displacements is above 0.2, as B values are; the column "
           "is U, as --displacement=U asks";
  }
  if (given == Displacement::b && decided == Displacement::u) {
    return "the median of the positive displacements is below 0.1, as U values are; the column "
           "is B, as --displacement=B asks";
  }
  return {};
}

namespace {

// The longest line whose fields are found where the reader holds it.
constexpr std::size_t HELD_LINE_MAX = 4096;

}  // namespace

DisplacementTally tally_atom_lines(RecordReader& reader) {
  DisplacementTally tally;
  for (;;) {
    // A line the reader holds whole is looked at where it lies: its eighth field found by vector
    // compares, and the number read by the short decimals of number_value.
    std::string_view line;
    if (fast_paths() && reader.begin_held_record(HELD_LINE_MAX, line)) {
      if (is_blank_line(line)) return tally;  // the blank line that ends the block
      // Whole, not cut as the pass below keeps it: a field longer than a value is no value
      // either way.
      tally.add(eighth_field(line, true));
      continue;
    }
    if (reader.begin_record() != RecordStart::record) return tally;
    // The eighth field, kept up to one byte more than a value may have: a longer one is no value.
    TextBuilder<DISPLACEMENT_VALUE_MAX + 1> eighth;
    std::size_t fields = 0;
    bool in_field = false;
    for (int c; (c = reader.get()) >= 0;) {
      if (is_blank_or_tab(c)) {
        in_field = false;
        continue;
      }
      if (!in_field) {
        in_field = true;
        ++fields;
      }
      if (fields == ATOM_ROW_VALUES) eighth.append(static_cast<char>(c));
    }
    if (fields == 0) return tally;  // the blank line that ends the block
    tally.add(fields >= ATOM_ROW_VALUES ? eighth.view() : "");
  }
}

RowTail make_row_tail(std::string_view element, Displacement column, std::string_view eighth) {
  RowTail tail;
  element = element.empty() ? "?" : element.substr(0, 8);
  const DisplacementKind* const kind = displacement_kind(column);
  if (kind == nullptr) {
    tail.append(element);
  } else {
    tail.append_all(element, ' ', displacement_value(eighth), ' ', kind->adp_type);
  }
  return tail;
}

}  // namespace refcif
