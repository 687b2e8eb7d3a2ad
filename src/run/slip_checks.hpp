// Warnings about slips in the layout of a block, each at the line where the slip is and naming
// its likely cause, where the plain reading would only show a symptom later or say nothing: the
// blank line before a block missing, or one too many; the space-group line left out; a formula
// line cut at 80 characters; decimal commas in a cell line; a block without atom lines; an input
// without a block. They never change what is read or written.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/input_location.hpp"
#include "records/record_reader.hpp"

namespace refcif {

class SlipChecks {
 public:
  // Every warning goes to `warnings`.
  explicit SlipChecks(WarningSink& warnings) : warnings_(warnings) {}

  void start_run() { block_head_until_ = 0; }

  // After a title read as the default from the blank line `line`, which came after a blank
  // line passed over: when the next lines read as a title, a formula and cell numbers, one blank
  // line too many has put every line of the block one line late.
  void check_blank_title(RecordReader& reader, std::uint64_t line, std::string_view label);
  // The formula line `line_text` as read (its line end included), of `length` bytes with it, at
  // input line `line`: what a cut at 80 characters loses.
  void check_formula_line(std::string_view line_text, std::uint64_t length, std::uint64_t line,
                          std::string_view label);
  // The text of the cell's lines as read (`length` bytes, line ends included), from input line
  // `first_line` on: whether it holds decimal commas, in one warning for the lines. True when it
  // does: the other warnings about the cell then say only what follows from them.
  bool check_decimal_commas(std::string_view text, std::uint64_t length, std::uint64_t first_line,
                            std::string_view label);
  // The space-group line `text` at input line `line`.
  void check_space_group(std::string_view text, std::uint64_t line, std::string_view label);
  // A block whose space-group line, at `line`, is followed by no atom line.
  void no_atom_lines(std::uint64_t line, std::string_view label);
  // An input in which no block began; `line` is the last line read (0 for an empty input).
  void no_block(std::uint64_t line);

  // After the atom line `line`, which has a warning of its own (it cannot be an atom row): true
  // when it is the head of a block whose blank line before it is missing, for which one warning
  // stands, at its first line, and the warnings of the head's lines as rows are left out.
  bool in_block_head(RecordReader& reader, std::uint64_t line, std::string_view label);

 private:
  WarningSink& warnings_;
  std::uint64_t block_head_until_ = 0;  // the last line of the head of a block warned about
};

}  // namespace refcif
