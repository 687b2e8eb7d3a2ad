// The formula parser on one 80-character formula line (the first 80 input bytes, blank-padded),
// then the formula echo of its result into /dev/null.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formula/element_table.hpp"
#include "formula/formula_parser.hpp"
#include "fuzz_support.hpp"
#include "records/text_unit.hpp"
#include "run/formula_echo.hpp"

namespace {

using namespace refcif;
using fuzz::check;

// A negative count is refused by check_entries() for a real entry, so this mark cannot pass for a
// result.
constexpr float UNTOUCHED_COUNT = -7.0f;

struct Entries {
  std::array<FormulaEntry, FORMULA_MAX_ENTRIES> list;
  // Marks every slot before the parse, so that a write past the reported entries shows up.
  Entries() {
    for (FormulaEntry& entry : list) {
      entry.symbol = "?";
      entry.count = UNTOUCHED_COUNT;
    }
  }
};

bool untouched(const FormulaEntry& entry) {
  return entry.symbol == std::string_view("?") &&
         std::memcmp(&entry.count, &UNTOUCHED_COUNT, sizeof entry.count) == 0;
}

bool same_entry(const FormulaEntry& left, const FormulaEntry& right) {
  return std::memcmp(left.symbol.data(), right.symbol.data(), left.symbol.size()) == 0 &&
         std::memcmp(&left.count, &right.count, sizeof left.count) == 0;
}

char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Returns the place of a table position among the leading elements, or -1 for any other element.
int leading_rank(int position) {
  for (std::size_t i = 0; i < LeadingElements::POSITIONS.size(); ++i) {
    if (LeadingElements::POSITIONS[i] == position) return static_cast<int>(i);
  }
  return -1;
}

bool is_number_char_or_blank_end(const LineText& text, std::size_t i) {
  return i + 1 == LINE_LENGTH || text[i + 1] == ' ' || is_number_char(text[i + 1]);
}

void check_normalised(const LineText& before, const LineText& after) {
  // Only blanks are dropped, and nothing else moves out of order.
  std::size_t j = 0;
  // Walks both texts at once, skipping blanks in each: "C  6" and "C6" match because C and 6 come
  // in the same order.
  for (std::size_t i = 0; i < LINE_LENGTH; ++i) {
    if (before[i] == ' ') continue;
    while (j < LINE_LENGTH && after[j] == ' ') ++j;
    check(j < LINE_LENGTH && after[j] == before[i], "normalising changed a non-blank character");
    ++j;
  }
  for (; j < LINE_LENGTH; ++j) check(after[j] == ' ', "normalising added a character");
  if (!after.is_blank()) check(after[0] != ' ', "normalised text is not left-justified");
  for (std::size_t i = 0; i < LINE_LENGTH; ++i) {
    // The blanks that pad the end of the line are exempt; just those between characters are
    // judged.
    if (after[i] != ' ' || i >= trimmed_length(after)) continue;
    check(!is_number_char_or_blank_end(after, i),
          "normalised text keeps a double blank or a blank before a number");
  }
}

void check_entries(const Entries& entries, FormulaStatus status) {
  // A positive status is the number of entries. With zero or a negative one, the last loop
  // requires every slot to be untouched.
  const int count = status > 0 ? status : 0;
  int previous_position = 0;
  int previous_rank = -1;
  bool past_leading = false;
  for (int e = 0; e < count; ++e) {
    const FormulaEntry& entry = entries.list[static_cast<std::size_t>(e)];
    // The table is searched in upper case, and position 0 means not found.
    const int position = ElementTable::find(to_upper(entry.symbol[0]), to_upper(entry.symbol[1]));
    check(position != 0, "an entry names no element");
    check(entry.symbol.trimmed().size() == (entry.symbol[1] == ' ' ? 1u : 2u) &&
              !(entry.symbol[1] >= 'A' && entry.symbol[1] <= 'Z'),
          "an entry symbol is not spelled as in the table with its second letter in lower case");
    // Written as a negation so that a NaN count passes; a plain test for zero or more would refuse
    // it.
    check(!(entry.count < 0.0f), "an entry count is negative");
    const int rank = leading_rank(position);
    if (rank >= 0) {
      // The rank must rise strictly, so a repeated leading element fails as well as one out of
      // order or one after the others.
      check(!past_leading && rank > previous_rank, "C H O N S P are not first and in order");
      previous_rank = rank;
    } else {
      check(!past_leading || position > previous_position,
            "the other elements are not in ascending table order");
      past_leading = true;
      previous_position = position;
    }
  }
  // Continues up to the full capacity, beyond what the status reports.
  for (std::size_t e = static_cast<std::size_t>(count); e < FORMULA_MAX_ENTRIES; ++e) {
    check(untouched(entries.list[e]), "an entry past the result was written");
  }
}

TextUnit diagnostics{26};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Connected once, before the first input, and then shared by all runs.
  connect(diagnostics, "/dev/null", ConnectMode::write);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LineText text;
  // Longer input is cut at the line length; shorter input leaves the rest of the line as LineText
  // set it up.
  std::memcpy(text.data(), data, size < LINE_LENGTH ? size : LINE_LENGTH);
  // Kept because parse_formula() normalises its text in place.
  const LineText original = text;

  Entries entries;
  const FormulaStatus status = parse_formula(text, entries.list);
  check(status >= FORMULA_TOO_MANY_ELEMENTS &&
            status <= static_cast<FormulaStatus>(FORMULA_MAX_ENTRIES),
        "status out of range");
  check_normalised(original, text);
  check_entries(entries, status);

  // The normalised text is its own normal form, so a second parse repeats the first.
  LineText again = text;
  // Starts with the same marks as the first set, so the comparison below can cover all slots,
  // unused ones included.
  Entries second;
  check(parse_formula(again, second.list) == status, "a second parse gives another status");
  check(std::memcmp(again.data(), text.data(), LINE_LENGTH) == 0, "normalising is not idempotent");
  for (std::size_t e = 0; e < FORMULA_MAX_ENTRIES; ++e) {
    check(same_entry(entries.list[e], second.list[e]), "a second parse gives other entries");
  }

  // Runs for failed parses too. Its output is discarded, so this exercises the echo without
  // checking its text.
  echo_formula(nullptr, diagnostics, entries.list, status);
  return 0;
}
