#include "run/line_shapes.hpp"

#include <charconv>

#include "cell/cell_checks.hpp"
#include "cif/bare_values.hpp"
#include "cif/cif_number.hpp"
#include "common/ascii_classes.hpp"
#include "common/line_text.hpp"
#include "formula/formula_parser.hpp"
#include "rows/row_numbers.hpp"

namespace refcif {
namespace {

bool separates_numbers(char c) { return is_blank_or_tab(c) || c == ',' || c == '\r' || c == '\n'; }

// A number as CIF writes one, "?" and "." left out: they stand for none.
bool is_number(std::string_view text) {
  return text != "?" && text != "." && reads_as_cif_number(text);
}

// The value of such a number, its uncertainty left out.
double value_of(std::string_view text) {
  double value = 0.0;
  std::size_t end = text.find('(');
  if (end == std::string_view::npos) end = text.size();
  const char* first = text.data();
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + end, value);
  return value;
}

bool is_possible_cell(const double (&values)[6]) {
  for (int i = 0; i < 3; ++i) {
    if (!length_is_possible(static_cast<float>(values[i]))) return false;
  }
  for (int i = 3; i < 6; ++i) {
    if (!angle_is_possible(static_cast<float>(values[i]))) return false;
  }
  return true;
}

bool is_decimal_comma(std::string_view text, std::size_t at) {
  return text[at] == ',' && at > 0 && at + 1 < text.size() && is_digit(text[at - 1]) &&
         is_digit(text[at + 1]);
}

}  // namespace

bool reads_as_formula(std::string_view line) {
  LineText text;
  text = line.substr(0, LINE_LENGTH);
  FormulaEntry entries[FORMULA_MAX_ENTRIES];
  return parse_formula(text, entries) > 0;
}

int cell_numbers(std::string_view line, double (&values)[6]) {
  int count = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    if (separates_numbers(line[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < line.size() && !separates_numbers(line[at])) ++at;
    const std::string_view number = line.substr(start, at - start);
    if (!is_number(number)) return -1;
    if (count < 6) values[count] = value_of(number);
    ++count;
  }
  return count;
}

int cell_lines(std::string_view first, std::string_view second) {
  double values[6];
  const int count = cell_numbers(first, values);
  if (count == 6) return is_possible_cell(values) ? 1 : 0;
  if (count != 3) return 0;
  double angles[6];
  if (cell_numbers(second, angles) != 3) return 0;
  for (int i = 0; i < 3; ++i) values[3 + i] = angles[i];
  return is_possible_cell(values) ? 2 : 0;
}

bool reads_as_atom_row(std::string_view line) {
  std::size_t position = 0;
  std::size_t fields = 0;
  for (std::string_view field; !(field = next_field(line, position)).empty();) {
    if (++fields == 2 && field.find_first_not_of("0123456789") != field.npos) return false;
    if (is_number_value(fields - 1) && !reads_as_cif_number(field)) return false;
  }
  return fields == 8;
}

DecimalCommas find_decimal_commas(std::string_view text) {
  DecimalCommas found;
  if (text.find(',') == std::string_view::npos) return found;
  double values[6] = {};
  int count = 0;
  std::size_t at = 0;
  while (at < text.size() && count < 6) {
    if (separates_numbers(text[at]) && !is_decimal_comma(text, at)) {
      ++at;
      continue;
    }
    // A number, its decimal comma read as a point.
    const std::size_t start = at;
    bool comma = false;
    while (at < text.size() && (!separates_numbers(text[at]) || is_decimal_comma(text, at))) {
      comma = comma || text[at] == ',';
      ++at;
    }
    char number[64];
    const std::size_t size = at - start;
    if (size > sizeof number) return {};
    for (std::size_t i = 0; i < size; ++i)
      number[i] = text[start + i] == ',' ? '.' : text[start + i];
    if (!is_number({number, size})) return {};
    values[count++] = value_of({number, size});
    if (comma && !found.found) found = {true, start, text.substr(start, size)};
  }
  if (count < 6 || !is_possible_cell(values)) return {};
  return found;
}

}  // namespace refcif
