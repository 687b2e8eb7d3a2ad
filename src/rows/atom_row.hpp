// Atom lines as rows of the eight-column atom loop. A line of eight fields that can all stand
// bare is written as it stands, blank-filled to 80 columns; any other line is mended into one row
// of eight values on one line, so that a CIF reader reads every row and every later block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cif/bare_values.hpp"
#include "common/text_builder.hpp"
#include "rows/plain_row.hpp"

namespace refcif {

struct AtomLineScan;

// What mending did to one line, and what it found in the number columns.
struct AtomRowMend {
  // The first bytes of a value shown in a warning.
  static constexpr std::size_t SHOWN_VALUE = 24;

  std::uint64_t field_count = 0;
  std::uint8_t quoted_fields = 0;  // bit i set: field i + 1 was quoted
  // Bit i set: field i + 1 stands bare in a number column and is no number (row_numbers.hpp).
  std::uint8_t number_faults = 0;
  TextBuilder<SHOWN_VALUE> first_fault;  // the first of them, its first bytes
  std::size_t first_fault_length = 0;

  bool mended() const { return field_count != ATOM_ROW_VALUES || quoted_fields != 0; }
  // Whether the line has a warning: mended, or with a value that is no number.
  bool noted() const { return mended() || number_faults != 0; }
  // Notes the value `field` (from 0) as no number.
  void note_number_fault(std::size_t field, std::string_view text);
};

// The warning text for a noted line, e.g. "atom line has 7 fields, not 8; '?' written for the
// missing" or "atom line x '1/2' is not a number to a CIF reader; write fractions as decimals";
// empty for a line written as it stands with numbers where they belong.
using AtomRowNote = TextBuilder<256>;
AtomRowNote describe(const AtomRowMend& mend);

// Writes the row of one atom line taken in chunks split anywhere. The row is the line with these
// insertions only: apostrophes around each of the first eight fields that cannot stand bare
// (double quotes for one that holds an apostrophe followed by "#", where gemmi would end it), "# "
// before the ninth field, so that it and the rest of the line stand as a comment, and " ?" at the
// end for each missing value; then blanks up to column 80. The text comes decoded: no control
// character but the tab, so that no field holds CIF white space and apostrophes always close it
// and the row never needs a text field, which would take lines of its own. With a ninth value
// (the element of an explicit output) the row ends with it instead of the blank fill: after the
// eighth value, before a comment.
class AtomRowWriter {
 public:
  // The longest ninth value: an element symbol, a displacement after a blank and its kind after
  // another (rows/displacement_column.hpp).
  static constexpr std::size_t NINTH_VALUE_MAX = 8 + 1 + 32 + 1 + 4;
  // A field is held until it ends, to be examined whole; one longer than this is quoted
  // unexamined, which keeps it a value whatever it holds.
  static constexpr std::size_t FIELD_HOLD = 4096;
  // The room `take` needs for a chunk of that size, and the room `finish` needs; `write_line`
  // needs both.
  static constexpr std::size_t room_for(std::size_t chunk_size) {
    return 2 * chunk_size + FIELD_HOLD + 4 + NINTH_VALUE_MAX + 1;
  }
  static constexpr std::size_t FINISH_ROOM =
      FIELD_HOLD + 2 + 2 * ATOM_ROW_VALUES + ATOM_ROW_MIN_LENGTH + NINTH_VALUE_MAX + 1;

  // The row of a line held whole, without its line end: for a plain line of eight bare fields
  // the row of write_plain_row, else the same as start, take and finish.
  std::size_t write_line(std::string_view line, char* out);
  // The same, for a line already scanned.
  std::size_t write_line(std::string_view line, const AtomLineScan& scan, char* out);

  // The ninth value of the rows that follow; empty for none.
  void set_ninth_value(std::string_view value) { set_ninth_value(value, nullptr, {}); }
  // The same, for a line whose eighth field the caller may not have seen, one longer than it
  // holds of it at once: after `value` a blank and `eighth_value` of the row's own eighth field
  // as it passes, then a blank and `after` when that is not empty.
  using EighthValue = std::string_view (*)(std::string_view eighth);
  void set_ninth_value(std::string_view value, EighthValue eighth_value, std::string_view after) {
    ninth_ = value.substr(0, NINTH_VALUE_MAX);
    eighth_value_ = eighth_value;
    after_eighth_ = after;
  }
  // The bytes of an eighth field kept for `eighth_value`: a field cut there is longer than any
  // value it gives (rows/displacement_column.hpp checks it).
  static constexpr std::size_t EIGHTH_HOLD = 40;
  void start();
  // Writes the row's text for `chunk` into `out` and returns the number of bytes written.
  std::size_t take(std::string_view chunk, char* out);
  // Ends the row: the field it was in, the missing values and the blank fill.
  std::size_t finish(char* out);

  const AtomRowMend& mend() const { return mend_; }

 private:
  void mark_quoted();
  // The ninth value with what follows it.
  std::size_t write_ninth(char* out);
  // A field of the first eight that stands bare: noted when it is in a number column and no number.
  void check_number(std::string_view field);
  std::size_t end_field(std::string_view field, char* out);
  std::size_t copy(std::string_view text, char* out);

  std::string_view ninth_;
  AtomRowMend mend_;
  std::uint64_t row_length_ = 0;
  bool in_field_ = false;
  bool in_comment_ = false;
  bool overflowed_ = false;  // the current field outgrew the hold and is being written quoted
  std::size_t held_size_ = 0;
  char held_[FIELD_HOLD];
  EighthValue eighth_value_ = nullptr;
  std::string_view after_eighth_;
  TextBuilder<EIGHTH_HOLD> eighth_;  // with eighth_value_, the eighth field's first bytes
};

}  // namespace refcif
