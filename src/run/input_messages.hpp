// The lines on the error stream that point into the input, all in the form compilers and gemmi
// use, FILE:LINE:COLUMN, and all their texts: the location line that follows a report about the
// input, and warnings, which the run counts (converted with a warning is status 3).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/append_number.hpp"
#include "common/unit_cell.hpp"
#include "records/input_location.hpp"
#include "records/number_list_reader.hpp"
#include "records/text_unit.hpp"
#include "run/ref_block_reader.hpp"

namespace refcif {

// The block a line is about.
struct BlockInFile {
  std::int64_t number;     // its place in the file, from 1
  std::string_view label;  // the name of its data line, after "data_" (block_label.hpp)
  std::string_view title;  // as read, trailing blanks removed
};

// The line group of a block that a location line names.
enum class InputPlace { formula_line, cell_numbers, space_group_line };

// Titles and item texts are shown to this many bytes, then "...".
inline constexpr std::size_t SHOWN_TEXT_LENGTH = 40;

class InputMessages final : public WarningSink {
 public:
  explicit InputMessages(const TextUnit& input) : input_(input) {}

  // The location line of report 24 or 39 for a line that could not be read: where the file ended,
  // or the line the reading had reached. Put together, not written: it follows the report
  // (fatal_report.hpp). Valid until the next message.
  std::string_view line_not_read(ReadStatus status, InputLocation reached, InputPlace place,
                                 const BlockInFile& block);
  // The same after report 59, 64, 24 or 39 in the cell numbers.
  std::string_view cell_not_read(const ListOutcome& read, const BlockInFile& block);
  // What a refused cell number was, as the location line says it: "'4.l23' is not a number".
  // Only for a refused item, not the end of the file or a refused read.
  static std::string cell_refusal(const ListOutcome& read);
  // The warnings about the cell numbers as read: truth values, values left unread, lengths and
  // angles no cell has.
  void check_cell(const CellNumbers& numbers, const ListOutcome& read, std::string_view label);
  // No volume: the square-root report ("refcif: sqrt: domain error (6201): cell of data_L has no
  // real volume") and its location line, which count as a warning; a volume shown as 0.00: a
  // warning. Both point where the cell numbers begin.
  void check_volume(const std::optional<float>& volume, const UnitCell& cell,
                    InputLocation cell_begins, const BlockInFile& block);

  // At the end of a run that went on after failed blocks: "refcif: FILE: F of N blocks failed".
  void failed_blocks(std::uint64_t failed, std::uint64_t blocks);

  // "refcif: FILE:LINE:COLUMN: WHAT PLACE of block N (data_L, "TITLE")", without ":COLUMN"
  // where `where` has none. WHAT ends with its own comma when it needs one. Valid until the next
  // message.
  std::string_view located(InputLocation where, std::string_view what, InputPlace place,
                           const BlockInFile& block);
  // "refcif: FILE:LINE:COLUMN: warning: TEXT (data_L)"; every warning of the run goes here. One
  // about the input as a whole has no label, and no "(data_L)".
  void warn(InputLocation where, std::string_view text, std::string_view label) override;

  std::uint64_t warnings() const { return warnings_; }

 private:
  void begin_line(InputLocation where);

  const TextUnit& input_;
  std::string line_;  // reused from message to message
  std::string text_;
  std::uint64_t warnings_ = 0;
};

// Appends `text` as a message shows it: between quotes, cut to SHOWN_TEXT_LENGTH bytes (never
// inside a UTF-8 character) with "..." when `length`, the text's full length, is more, and
// control bytes written as \xNN.
void append_shown(std::string& out, std::string_view text, std::size_t length, char quote = '\'');

}  // namespace refcif
