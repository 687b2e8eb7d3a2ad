// Input transfers with a layout: one record of a text unit cut into text items.
#pragma once

#include <cstddef>
#include <span>

#include "common/fixed_text.hpp"
#include "records/fatal_report.hpp"
#include "records/line_layout.hpp"
#include "records/record_format.hpp"
#include "records/text_unit.hpp"

namespace refcif {

// One input item: a text that a text field fills, blank-padded.
struct InputItem {
  char* text;
  std::size_t length;
};

enum class ReadStatus { ok, end_of_file, failed };

// Reads exactly one record into one text item with the layout (A): as many characters as the
// item is long, blanks past the end of the record; `filled` is set to the number of the text's
// bytes that came from the record. The end of the file or a failed read ends the run with the
// fatal report, or with OnFailure::return_status is returned without a report.
ReadStatus read_line_text(TextUnit& unit, const InputItem& item, OnFailure on_failure,
                          std::size_t& filled);

// Reads one line into a text with the layout (A): cut to its length or padded with blanks.
template <std::size_t N>
ReadStatus read_line(TextUnit& unit, FixedText<N>& target, OnFailure on_failure,
                     std::size_t& filled) {
  return read_line_text(unit, {target.data(), N}, on_failure, filled);
}
template <std::size_t N>
ReadStatus read_line(TextUnit& unit, FixedText<N>& target, OnFailure on_failure) {
  std::size_t filled = 0;
  return read_line(unit, target, on_failure, filled);
}

}  // namespace refcif
