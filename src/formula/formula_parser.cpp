#include "formula/formula_parser.hpp"

#include <cstdint>
#include <limits>
#include <utility>

#include "common/ascii_classes.hpp"
#include "common/number_text.hpp"
#include "formula/element_table.hpp"

// The formula is scanned from its last character to its first, as the format was designed: a
// count stands right of its symbol and a group's multiplier right of its ")", so each number is
// read before what it multiplies, and a group opens at ")" and closes at "(".
namespace refcif {

namespace {

// The outcome of one step of the scan: go on, or the fault that ends it.
enum class Step : std::uint8_t {
  go_on,
  layout_broken,
  bad_character,
  unknown_symbol,
  unbalanced,
  second_point,
  too_many_elements,
};

FormulaStatus status_of(Step fault) {
  switch (fault) {
    case Step::go_on: break;
    case Step::layout_broken: return FORMULA_LAYOUT_BROKEN;
    case Step::bad_character: return FORMULA_BAD_CHARACTER;
    case Step::unknown_symbol: return FORMULA_UNKNOWN_SYMBOL;
    case Step::unbalanced: return FORMULA_UNBALANCED;
    case Step::second_point: return FORMULA_SECOND_POINT;
    case Step::too_many_elements: return FORMULA_TOO_MANY_ELEMENTS;
  }
  return FORMULA_EMPTY;
}

// Rounds a double to single precision. Past the single-precision range round-to-nearest gives
// an infinity; that case is spelled out so no out-of-range conversion is ever made.
float to_single(double value) {
  if (value >= FLOAT_OVERFLOW) return std::numeric_limits<float>::infinity();
  if (value <= -FLOAT_OVERFLOW) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

struct ScanState {
  // The number being read, right to left; it belongs to the symbol met next.
  float count_for_next_symbol = 1.0f;
  // Digits and point of that number read so far, and how many of them up to and including its
  // point (0 while no point was met): digit k from the right stands for 10^(k - that).
  int number_chars_read = 0;
  int chars_through_point = 0;
  // Letters of the symbol being read; the second letter read is the symbol's first.
  int symbol_letters = 0;
  char symbol_buffer[2] = {' ', ' '};
  // A "(" (the group's left end) or a ")" (its right end) was the last character passed, blanks
  // aside for ")": what may stand directly left of it is restricted.
  bool group_start_just_passed = false;
  bool group_end_just_passed = false;
  // The multipliers of the groups the scan is inside, innermost last.
  float group_stack[FORMULA_MAX_GROUPS] = {};
  int group_depth = 0;
  // Elements in the order first met, rightmost first.
  int positions[FORMULA_MAX_ENTRIES] = {};
  float counts[FORMULA_MAX_ENTRIES] = {};
  int entry_count = 0;
};

// Returns the length of the normalised text, which ends in no blank: a blank is kept only
// before a character that is kept too. The blanks past the text's trimmed end are all dropped,
// so the squeeze stops there.
std::size_t normalise(LineText& text) {
  left_justify(text);
  const std::size_t length = trimmed_length(text);
  LineText squeezed;
  std::size_t out = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool keep =
        c != ' ' || (i + 1 < LINE_LENGTH && text[i + 1] != ' ' && !is_number_char(text[i + 1]));
    if (keep) squeezed[out++] = c;
  }
  text = squeezed;
  return out;
}

Step complete_element(ScanState& s) {
  const int position = ElementTable::find(s.symbol_buffer[0], s.symbol_buffer[1]);
  if (position == 0) return Step::unknown_symbol;
  double product = s.count_for_next_symbol;
  for (int g = 0; g < s.group_depth; ++g) product *= s.group_stack[g];
  int found = 0;
  while (found < s.entry_count && s.positions[found] != position) ++found;
  if (found < s.entry_count) {
    s.counts[found] = to_single(static_cast<double>(s.counts[found]) + product);
  } else {
    if (s.entry_count == static_cast<int>(FORMULA_MAX_ENTRIES)) return Step::too_many_elements;
    s.positions[s.entry_count] = position;
    s.counts[s.entry_count] = to_single(product);
    ++s.entry_count;
  }
  s.symbol_letters = 0;
  s.count_for_next_symbol = 1.0f;
  return Step::go_on;
}

void take_digit(ScanState& s, int digit) {
  s.count_for_next_symbol =
      to_single(ten_power(s.number_chars_read - s.chars_through_point) * digit +
                static_cast<double>(s.count_for_next_symbol));
  ++s.number_chars_read;
}

void take_point(ScanState& s) {
  s.count_for_next_symbol =
      to_single(static_cast<double>(s.count_for_next_symbol) * ten_power(-s.number_chars_read));
  ++s.number_chars_read;
  s.chars_through_point = s.number_chars_read;
}

Step scan_char(ScanState& s, unsigned char c) {
  if (c == ' ') {
    s.group_start_just_passed = false;
    if (s.symbol_letters > 0) return complete_element(s);
    return Step::go_on;
  }
  if (c == '(') {
    if (s.number_chars_read > 0) return Step::layout_broken;  // '(2)'
    if (s.group_end_just_passed) return Step::layout_broken;  // '()'
    s.group_start_just_passed = true;
    if (s.symbol_letters > 0) {
      // Still inside the group, so the element gets its multiplier.
      const Step step = complete_element(s);
      if (step != Step::go_on) return step;
    }
    if (s.group_depth == 0) return Step::unbalanced;
    --s.group_depth;
    return Step::go_on;
  }
  if (c == ')') {
    if (s.symbol_letters > 0) return Step::layout_broken;       // '(C H3)P'
    if (s.group_start_just_passed) return Step::layout_broken;  // '(C)(H)'
    s.number_chars_read = 0;
    s.chars_through_point = 0;
    s.group_end_just_passed = true;
    if (s.group_depth == FORMULA_MAX_GROUPS) return Step::unbalanced;
    s.group_stack[s.group_depth++] = s.count_for_next_symbol;
    s.count_for_next_symbol = 1.0f;
    return Step::go_on;
  }
  if (c == '.') {
    if (s.chars_through_point > 0) return Step::second_point;
    take_point(s);
    return Step::go_on;
  }
  if (is_digit(c)) {
    const bool first_digit =
        s.number_chars_read == 0 || (s.number_chars_read == 1 && s.chars_through_point == 1);
    if (first_digit) {
      if (s.symbol_letters > 0) return Step::layout_broken;       // 'H2O'
      if (s.group_start_just_passed) return Step::layout_broken;  // '2(C)'
      s.count_for_next_symbol = 0.0f;
    }
    take_digit(s, c - '0');
    s.group_end_just_passed = false;
    return Step::go_on;
  }
  if (is_letter(c)) {
    if (s.group_start_just_passed) return Step::layout_broken;  // 'C(H)'
    s.group_end_just_passed = false;
    s.number_chars_read = 0;
    s.chars_through_point = 0;
    ++s.symbol_letters;
    const char letter = ascii_upper(c);
    if (s.symbol_letters == 1) {
      s.symbol_buffer[0] = letter;
      s.symbol_buffer[1] = ' ';
    } else if (s.symbol_letters == 2) {
      s.symbol_buffer[1] = s.symbol_buffer[0];
      s.symbol_buffer[0] = letter;
    } else {
      return Step::unknown_symbol;
    }
    return Step::go_on;
  }
  return Step::bad_character;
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

FormulaStatus parse_formula(LineText& text, std::span<FormulaEntry, FORMULA_MAX_ENTRIES> entries) {
  ScanState s;
  // The blanks after the text would change nothing: with no letters read yet, a blank only
  // clears group_start_just_passed, which is still clear.
  const std::size_t length = normalise(text);

  for (std::size_t i = length; i > 0; --i) {
    const Step step = scan_char(s, static_cast<unsigned char>(text[i - 1]));
    if (step != Step::go_on) return status_of(step);
  }

  if (s.group_depth > 0) return FORMULA_UNBALANCED;  // ')' without its '('
  if (s.symbol_letters > 0) {
    const Step step = complete_element(s);
    if (step != Step::go_on) return status_of(step);
  }
  // A count before the first symbol belongs to nothing and is dropped.
  if (s.entry_count == 0) return FORMULA_EMPTY;

  order_entries(s);
  for (int e = 0; e < s.entry_count; ++e) {
    const std::string_view symbol = ElementTable::symbol(s.positions[e]);
    FormulaEntry& entry = entries[static_cast<std::size_t>(e)];
    entry.symbol.fill(' ');
    entry.symbol[0] = symbol[0];
    entry.symbol[1] = ascii_lower(symbol[1]);
    entry.count = s.counts[e];
  }
  return s.entry_count;
}

}  // namespace refcif
