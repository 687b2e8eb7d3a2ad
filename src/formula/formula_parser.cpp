#include "formula/formula_parser.hpp"

#include <limits>
#include <utility>

#include "formula/element_table.hpp"

namespace refcif {

namespace {

constexpr FormulaStatus GO_ON = 1;

// Rounds a double to single precision. Past the single-precision range round-to-nearest gives
// an infinity; that case is spelled out so no out-of-range conversion is ever made.
float to_single(double value) {
  constexpr double OVERFLOW_THRESHOLD = 0x1.ffffffp127;  // largest float plus half an ulp
  if (value >= OVERFLOW_THRESHOLD) return std::numeric_limits<float>::infinity();
  if (value <= -OVERFLOW_THRESHOLD) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

char to_upper(unsigned char c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
}
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

struct ScanState {
  float pending_count = 1.0f;
  int places = 0;
  int point_place = 0;
  int letter_count = 0;
  char symbol_buffer[2] = {' ', ' '};
  bool open_mark = false;
  bool close_mark = false;
  float group_stack[FORMULA_MAX_GROUPS] = {};
  int group_depth = 0;
  // Elements in the order first met, rightmost first.
  int positions[FORMULA_MAX_ENTRIES] = {};
  float counts[FORMULA_MAX_ENTRIES] = {};
  int entry_count = 0;
};

void normalise(LineText& text) {
  left_justify(text);
  LineText squeezed;
  std::size_t out = 0;
  for (std::size_t i = 0; i < LINE_LENGTH; ++i) {
    const char c = text[i];
    const bool keep = c != ' ' || (i + 1 < LINE_LENGTH && text[i + 1] != ' ' &&
                                   !is_number_char(text[i + 1]));
    if (keep) squeezed[out++] = c;
  }
  text = squeezed;
}

FormulaStatus complete_element(ScanState& s) {
  const int position = ElementTable::find(s.symbol_buffer[0], s.symbol_buffer[1]);
  if (position == 0) return FORMULA_UNKNOWN_SYMBOL;
  double product = s.pending_count;
  for (int g = 0; g < s.group_depth; ++g) product *= s.group_stack[g];
  int found = 0;
  while (found < s.entry_count && s.positions[found] != position) ++found;
  if (found < s.entry_count) {
    s.counts[found] = to_single(static_cast<double>(s.counts[found]) + product);
  } else {
    if (s.entry_count == static_cast<int>(FORMULA_MAX_ENTRIES)) return FORMULA_TOO_MANY_ELEMENTS;
    s.positions[s.entry_count] = position;
    s.counts[s.entry_count] = to_single(product);
    ++s.entry_count;
  }
  s.letter_count = 0;
  s.pending_count = 1.0f;
  return GO_ON;
}

void take_digit(ScanState& s, int digit) {
  s.pending_count =
      to_single(ten_power(s.places - s.point_place) * digit + static_cast<double>(s.pending_count));
  ++s.places;
}

void take_point(ScanState& s) {
  s.pending_count = to_single(static_cast<double>(s.pending_count) * ten_power(-s.places));
  ++s.places;
  s.point_place = s.places;
}

FormulaStatus scan_char(ScanState& s, unsigned char c) {
  if (c == ' ') {
    s.open_mark = false;
    if (s.letter_count > 0) return complete_element(s);
    return GO_ON;
  }
  if (c == '(') {
    if (s.places > 0) return FORMULA_LAYOUT_BROKEN;  // '(2)'
    if (s.close_mark) return FORMULA_LAYOUT_BROKEN;  // '()'
    s.open_mark = true;
    if (s.letter_count > 0) {
      // Still inside the group, so the element gets its multiplier.
      const FormulaStatus status = complete_element(s);
      if (status != GO_ON) return status;
    }
    if (s.group_depth == 0) return FORMULA_UNBALANCED;
    --s.group_depth;
    return GO_ON;
  }
  if (c == ')') {
    if (s.letter_count > 0) return FORMULA_LAYOUT_BROKEN;  // '(C H3)P'
    if (s.open_mark) return FORMULA_LAYOUT_BROKEN;         // '(C)(H)'
    s.places = 0;
    s.point_place = 0;
    s.close_mark = true;
    if (s.group_depth == FORMULA_MAX_GROUPS) return FORMULA_UNBALANCED;
    s.group_stack[s.group_depth++] = s.pending_count;
    s.pending_count = 1.0f;
    return GO_ON;
  }
  if (c == '.') {
    if (s.point_place > 0) return FORMULA_SECOND_POINT;
    take_point(s);
    return GO_ON;
  }
  if (is_digit(c)) {
    const bool first_digit = s.places == 0 || (s.places == 1 && s.point_place == 1);
    if (first_digit) {
      if (s.letter_count > 0) return FORMULA_LAYOUT_BROKEN;  // 'H2O'
      if (s.open_mark) return FORMULA_LAYOUT_BROKEN;         // '2(C)'
      s.pending_count = 0.0f;
    }
    take_digit(s, c - '0');
    s.close_mark = false;
    return GO_ON;
  }
  if (is_letter(c)) {
    if (s.open_mark) return FORMULA_LAYOUT_BROKEN;  // 'C(H)'
    s.close_mark = false;
    s.places = 0;
    s.point_place = 0;
    ++s.letter_count;
    const char letter = to_upper(c);
    if (s.letter_count == 1) {
      s.symbol_buffer[0] = letter;
      s.symbol_buffer[1] = ' ';
    } else if (s.letter_count == 2) {
      s.symbol_buffer[1] = s.symbol_buffer[0];
      s.symbol_buffer[0] = letter;
    } else {
      return FORMULA_UNKNOWN_SYMBOL;
    }
    return GO_ON;
  }
  return FORMULA_BAD_CHARACTER;
}

void swap_entries(ScanState& s, int i, int j) {
  std::swap(s.positions[i], s.positions[j]);
  std::swap(s.counts[i], s.counts[j]);
}

void order_entries(ScanState& s) {
  const int n = s.entry_count;
  int k = 0;
  for (const int leading : LeadingElements::POSITIONS) {
    for (int j = k; j < n; ++j) {
      if (s.positions[j] == leading) {
        swap_entries(s, j, k);
        ++k;
        break;
      }
    }
  }
  for (int p = k; p < n - 1; ++p) {
    int smallest = p;
    for (int j = p + 1; j < n; ++j) {
      if (s.positions[j] < s.positions[smallest]) smallest = j;
    }
    swap_entries(s, p, smallest);
  }
}

}  // namespace

bool is_number_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return is_digit(u) || u == '.';
}

double ten_power(int k) {
  if (k == 0) return 1.0;
  double base = k > 0 ? 10.0 : static_cast<double>(0.1f);
  // -k of a negative int is taken in unsigned arithmetic so no exponent can overflow.
  unsigned exponent = k > 0 ? static_cast<unsigned>(k) : 0u - static_cast<unsigned>(k);
  double result = 1.0;
  while (exponent != 0) {
    if (exponent & 1u) result *= base;
    exponent >>= 1;
    if (exponent != 0) base *= base;
  }
  return result;
}

FormulaStatus parse_formula(LineText& text,
                            std::span<FormulaEntry, FORMULA_MAX_ENTRIES> entries) {
  ScanState s;
  normalise(text);

  for (std::size_t i = LINE_LENGTH; i > 0; --i) {
    const FormulaStatus status = scan_char(s, static_cast<unsigned char>(text[i - 1]));
    if (status != GO_ON) return status;
  }

  if (s.group_depth > 0) return FORMULA_UNBALANCED;  // ')' without its '('
  if (s.letter_count > 0) {
    const FormulaStatus status = complete_element(s);
    if (status != GO_ON) return status;
  }
  // A count before the first symbol belongs to nothing and is dropped.
  if (s.entry_count == 0) return FORMULA_EMPTY;

  order_entries(s);
  for (int e = 0; e < s.entry_count; ++e) {
    const std::string_view symbol = ElementTable::symbol(s.positions[e]);
    FormulaEntry& entry = entries[static_cast<std::size_t>(e)];
    entry.symbol.fill(' ');
    entry.symbol[0] = symbol[0];
    entry.symbol[1] = to_lower(symbol[1]);
    entry.count = s.counts[e];
  }
  return s.entry_count;
}

}  // namespace refcif
