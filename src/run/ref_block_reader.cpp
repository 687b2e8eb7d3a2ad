#include "run/ref_block_reader.hpp"

#include <cstring>

namespace refcif {
namespace {

// The reading of a field's kept part. A field full to its last byte may have been cut, so a
// character left incomplete there counts as UTF-8 so far. The trailing blanks are ASCII and
// decide nothing (after a character left incomplete, the first of them breaks it as surely as
// the end of the text does), so only the trimmed text is judged: a title is 2000 bytes.
template <std::size_t N>
TextReading reading_of(const FixedText<N>& field, std::size_t trimmed) {
  return choose_reading({field.data(), trimmed}, field[N - 1] == ' ');
}
template <std::size_t N>
TextReading reading_of(const FixedText<N>& field) {
  return reading_of(field, trimmed_length(field));
}

}  // namespace

LineOutcome RefBlockReader::read_title(RefBlock& block) {
  if (unit.connected) unit.reader.skip_byte_order_mark();
  // Only the bytes the record filled can be other than blanks: the 2000-byte field is measured
  // over those alone.
  std::size_t filled = 0;
  if (read_line(unit, block.title, OnFailure::return_status, filled) != ReadStatus::ok)
    return LineOutcome::end_of_input;
  if (is_blank_line({block.title.data(), filled}) &&
      read_line(unit, block.title, OnFailure::return_status, filled) != ReadStatus::ok) {
    return LineOutcome::end_of_input;
  }
  block.title_after_two_blank_lines = false;
  if (is_blank_line({block.title.data(), filled})) {
    block.title_after_two_blank_lines = true;
    block.title = DEFAULT_TITLE;
    filled = DEFAULT_TITLE.size();
  }
  block.title_length = trimmed_length({block.title.data(), filled});
  block.title_reading = reading_of(block.title, block.title_length);
  return LineOutcome::text;
}

ReadStatus RefBlockReader::read_formula_line(RefBlock& block) {
  const ReadStatus status = read_line(unit, block.formula_text, OnFailure::return_status);
  block.formula_reading = reading_of(block.formula_text);
  block.formula_cut = block.formula_text[LINE_LENGTH - 1] != ' ';
  return status;
}

ListOutcome RefBlockReader::read_cell(RefBlock& block, CellNumbers& numbers) {
  UnitCell& cell = block.cell;
  const float before[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  for (int i = 0; i < 6; ++i) numbers.targets[i].value = before[i];
  const ListOutcome outcome = read_list(unit, numbers.targets, OnFailure::return_status);
  const ListTarget* t = numbers.targets;
  cell = {t[0].value, t[1].value, t[2].value, t[3].value, t[4].value, t[5].value};
  return outcome;
}

ReadStatus RefBlockReader::read_space_group_line(RefBlock& block) {
  const ReadStatus status = read_line(unit, block.space_group, OnFailure::return_status);
  block.space_group_reading = reading_of(block.space_group);
  return status;
}

LineOutcome RefBlockReader::read_atom_line(LineText& atom_line) {
  RecordReader* reader = input_records(unit, OnFailure::return_status);
  if (reader == nullptr || reader->begin_record() != RecordStart::record)
    return LineOutcome::end_of_input;
  bool failed = false;
  std::size_t filled = reader->read_text(atom_line.data(), LINE_LENGTH, failed);
  if (failed) return LineOutcome::end_of_input;
  std::memset(atom_line.data() + filled, ' ', LINE_LENGTH - filled);
  // The whole line decides whether it is blank: text past column 80 makes it a line of text.
  bool blank = atom_line.is_blank_line();
  char rest[LINE_LENGTH];
  while (blank && filled == LINE_LENGTH) {
    filled = reader->read_text(rest, LINE_LENGTH, failed);
    if (failed) return LineOutcome::end_of_input;
    blank = is_blank_line({rest, filled});
  }
  return blank ? LineOutcome::blank : LineOutcome::text;
}

LineOutcome RefBlockReader::skip_rest_of_block(LineText& scratch) {
  // A read begins at a fresh record, so the rest of the refused number's line goes first.
  for (;;) {
    const LineOutcome outcome = read_atom_line(scratch);
    if (outcome != LineOutcome::text) return outcome;
  }
}

}  // namespace refcif
