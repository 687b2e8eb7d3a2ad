#include "run/slip_checks.hpp"

#include <algorithm>
#include <string>

#include "common/utf8_cut.hpp"
#include "run/input_messages.hpp"
#include "run/line_shapes.hpp"
#include "run/lines_ahead.hpp"

namespace refcif {
namespace {

constexpr std::size_t FORMULA_KEPT = 80;  // the characters of a formula line that are read

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The record without its line end: a line feed, and a carriage return before it.
std::string_view without_line_end(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  return text;
}

void append_quoted(std::string& text, std::string_view part) {
  append_shown(text, part, part.size());
}

// Line `k` of those looked at, when it was read and kept whole; else empty, which holds no cell.
std::string_view whole_line(const LineAhead* lines, std::size_t count, std::size_t k) {
  return k < count && lines[k].whole ? lines[k].view() : std::string_view();
}

}  // namespace

void SlipChecks::check_blank_title(RecordReader& reader, std::uint64_t line,
                                   std::string_view label) {
  LineAhead lines[4];
  const std::size_t count = look_ahead(reader, lines);
  if (count < 3 || trimmed(lines[0].view()).empty()) return;
  // In their places the formula is the first of these lines and the cell numbers begin on the
  // second; one line late, the second is no number and the cell is on the third (and fourth).
  double values[6];
  if (cell_numbers(lines[1].view(), values) >= 0) return;
  if (cell_lines(whole_line(lines, count, 2), whole_line(lines, count, 3)) == 0) return;
  warnings_.warn({line, 1},
                 "one blank line more than a block separator: the block after it is read a line "
                 "late (its title as the formula, its formula as the cell numbers)",
                 label);
}

void SlipChecks::check_formula_line(std::string_view line_text, std::uint64_t length,
                                    std::uint64_t line, std::string_view label) {
  const bool whole = line_text.size() == length;
  const std::string_view text = without_line_end(line_text);
  const std::uint64_t characters = length - (line_text.size() - text.size());
  if (characters <= FORMULA_KEPT) return;
  std::string message;
  if (!whole) {
    // A line longer than the reader keeps behind it: what it held past column 80 is gone.
    message = "formula line has ";
    append_integer(message, characters);
    message += " characters; only the first 80 are read";
    warnings_.warn({line, FORMULA_KEPT + 1}, message, label);
    return;
  }
  const std::string_view rest = text.substr(FORMULA_KEPT);
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) return;  // blanks only: nothing is lost
  message = "formula line is longer than 80 characters";
  if (first == 0 && !is_blank_char(text[FORMULA_KEPT - 1])) {
    // The cut falls inside an item: it is read in part.
    const std::size_t blank = text.find_last_of(" \t", FORMULA_KEPT - 1);
    const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::size_t end = std::min(text.find_first_of(" \t", FORMULA_KEPT), text.size());
    const std::string_view read = text.substr(start, FORMULA_KEPT - start);
    message += ", and cut there: ";
    append_quoted(message, text.substr(start, end - start));
    if (const std::string_view kept = read.substr(0, utf8_safe_end(read, read.size()));
        kept.empty()) {
      message += " is not read";
    } else {
      message += " is read as ";
      append_quoted(message, kept);
    }
    if (const std::string_view after = trimmed(text.substr(end)); !after.empty()) {
      message += ", and ";
      append_quoted(message, after);
      message += " after it is not read";
    }
    warnings_.warn({line, start + 1}, message, label);
    return;
  }
  message += ": ";
  append_quoted(message, trimmed(rest));
  message += " after column 80 is not read";
  warnings_.warn({line, FORMULA_KEPT + 1 + first}, message, label);
}

bool SlipChecks::check_decimal_commas(std::string_view text, std::uint64_t length,
                                      std::uint64_t first_line, std::string_view label) {
  if (text.size() != length) return false;  // longer than the reader keeps behind it
  const DecimalCommas commas = find_decimal_commas(text);
  if (!commas.found) return false;
  const std::string_view before = text.substr(0, commas.offset);
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is none
  const InputLocation where{
      first_line + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n')),
      commas.offset - line_start + 1};
  std::string message = "cell numbers with decimal commas: ";
  append_quoted(message, commas.number);
  message += " is read as ";
  std::string parts(commas.number);
  std::string point(commas.number);
  std::replace(point.begin(), point.end(), ',', '.');
  for (std::size_t at = parts.find(','); at != std::string::npos; at = parts.find(',', at))
    parts.replace(at, 1, " and ");
  message += parts;
  message += "; write ";
  message += point;
  warnings_.warn(where, message, label);
  return true;
}

void SlipChecks::check_space_group(std::string_view text, std::uint64_t line,
                                   std::string_view label) {
  if (!reads_as_atom_row(text)) return;
  warnings_.warn({line, 1},
                 "space-group line reads as an atom row: the space-group line seems to be missing",
                 label);
}

void SlipChecks::no_atom_lines(std::uint64_t line, std::string_view label) {
  warnings_.warn({line, 1}, "no atom line follows the space-group line: the block has no atoms",
                 label);
}

void SlipChecks::no_block(std::uint64_t line) {
  warnings_.warn({std::max<std::uint64_t>(line, 1), 0}, "the input holds no block", {});
}

bool SlipChecks::in_block_head(RecordReader& reader, std::uint64_t line, std::string_view label) {
  if (line <= block_head_until_) return true;
  LineAhead lines[3];
  const std::size_t count = look_ahead(reader, lines);
  if (count < 2 || !reads_as_formula(lines[0].view())) return false;
  const int cell = cell_lines(whole_line(lines, count, 1), whole_line(lines, count, 2));
  if (cell == 0) return false;
  warnings_.warn({line, 1},
                 "a new block seems to begin here, its formula and cell numbers below: is the "
                 "blank line before it missing?",
                 label);
  // Its title, formula, cell and space-group lines.
  block_head_until_ = line + 2 + static_cast<std::uint64_t>(cell);
  return true;
}

}  // namespace refcif
