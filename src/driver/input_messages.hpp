// The lines on the error stream that point into the input, all in the form compilers and gemmi
// use, FILE:LINE:COLUMN: the location line that follows a report about the input, and warnings,
// which the run counts: a run that converted everything but had a warning ends with status 3.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/input_location.hpp"
#include "records/text_unit.hpp"

namespace refcif {

// The block a line is about.
struct BlockInFile {
  std::int64_t number;     // its place in the file, from 1
  std::string_view label;  // the label of its data line, after "data_new"
  std::string_view title;  // as read, trailing blanks removed
};

// The line group of a block that a location line names.
enum class InputPlace { formula_line, cell_numbers, space_group_line };

// Titles and item texts are shown to this many bytes, then "...".
inline constexpr std::size_t SHOWN_TEXT_LENGTH = 40;

class InputMessages {
 public:
  explicit InputMessages(const TextUnit& input) : input_(input) {}

  // After a report: "refcif: FILE:LINE:COLUMN: WHAT PLACE of block N (data_newL, "TITLE")",
  // without ":COLUMN" where `where` has none. WHAT ends with its own comma when it needs one.
  void locate(InputLocation where, std::string_view what, InputPlace place,
              const BlockInFile& block);

  // "refcif: FILE:LINE:COLUMN: warning: TEXT (data_newL)"; every warning of the run goes here.
  void warn(InputLocation where, std::string_view text, std::string_view label);

  // The square-root report for a cell with no real volume, its location line, and one more in
  // the count, as it too leaves the run converted with a warning.
  void no_real_volume(InputLocation where, std::string_view what, const BlockInFile& block);

  std::uint64_t warnings() const { return warnings_; }

 private:
  void begin_line(InputLocation where);

  const TextUnit& input_;
  std::string line_;  // reused from message to message
  std::uint64_t warnings_ = 0;
};

// Appends `text` as a message shows it: between apostrophes, cut to SHOWN_TEXT_LENGTH bytes
// (never inside a UTF-8 character) with "..." when `length`, the text's full length, is more,
// and control bytes written as \xNN.
void append_shown(std::string& out, std::string_view text, std::size_t length, char quote = '\'');

// A float in the fewest digits that read back as it: 200, -90, 5.6402, 1e-05.
void append_number(std::string& out, float value);

}  // namespace refcif
