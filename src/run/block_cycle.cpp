#include "run/block_cycle.hpp"

#include <string>

#include "cell/cell_volume.hpp"
#include "common/append_number.hpp"
#include "records/ending_note.hpp"
#include "records/output_names.hpp"
#include "records/split_output.hpp"
#include "records/unit_state.hpp"
#include "run/formula_echo.hpp"

namespace refcif {
namespace {

// "typo.ref:12:5: '4.l23' is not a number".
std::string refusal_reason(std::string_view input, const ListOutcome& cell) {
  std::string text(input);
  text += ':';
  append_integer(text, cell.where.line);
  text += ':';
  append_integer(text, cell.where.column);
  text += ": ";
  text += InputMessages::cell_refusal(cell);
  return text;
}

}  // namespace

BlockCycle::BlockCycle(TextUnit& console, TextUnit& input, TextUnit& diagnostics, TextUnit& output,
                       InputMessages& messages)
    : console_(console),
      input_(input),
      diagnostics_(diagnostics),
      output_(output),
      messages_(messages) {}

void BlockCycle::convert(const RunRequest& request, const CycleStart& start, RunSummary& summary) {
  request_ = &request;
  start_ = start;
  summary_ = &summary;
  head_.number = BLOCK_NUMBER_BASE;
  writer_.coding = request.ascii ? TextCoding::cif_ascii : TextCoding::utf8;
  texts_.start_run(writer_.coding);
  slips_.start_run();
  explicit_.start_run(request.explicit_symmetry, request.displacement, can_read_again(input_),
                      request.kept_symmetry);
  if (request.observer != nullptr) request.observer->converting(start.input_name, input_);
  if (!begin_block()) {
    slips_.no_block(line_reached(input_.reader).line);
    return;
  }
  for (bool more = true; more; more = begin_block()) {
    read_formula();
    if (!read_cell()) {
      if (give_up_block() == LineOutcome::end_of_input) return;
      continue;
    }
    write_cell();
    read_space_group();
    const LineOutcome end = write_atom_lines();
    finish_block(end);
    if (end == LineOutcome::end_of_input) return;
  }
}

bool BlockCycle::begin_block() {
  ++head_.number;
  make_block_label(start_.naming, head_.number, head_.label);
  label_ = head_.label.trimmed();
  RefBlock& block = head_.block;
  if (reader_.read_title(block) == LineOutcome::end_of_input) return false;
  ++summary_->blocks_read;
  head_.title_line = line_reached(input_.reader).line;
  head_.warnings_before = messages_.warnings();
  head_.owed_before = texts_.warnings_owed();
  if (block.title_after_two_blank_lines)
    slips_.check_blank_title(input_.reader, head_.title_line, label_);
  // The data line waits for a title, so that an input ending in blank lines leaves no empty
  // data block behind.
  if (!start_.split_folder.empty()) {
    head_.file = split_file_name(start_.split_folder, head_.number - BLOCK_NUMBER_BASE,
                                 {block.title.data(), block.title_length});
    connect(output_, head_.file, ConnectMode::write);
    note_unit_name(output_, head_.file);
  }
  writer_.write_data_line(label_);
  check_text(writer_.write_title_section(block.title, block.title_length, block.title_reading),
             block.title_reading, "title");
  return true;
}

void BlockCycle::read_formula() {
  RefBlock& block = head_.block;
  const std::uint64_t start = input_.reader.read_to();
  const ReadStatus formula = reader_.read_formula_line(block);
  if (formula != ReadStatus::ok) end_at_line(formula, InputPlace::formula_line);
  // The line as read, before the parser rewrites the text.
  slips_.check_formula_line(input_.reader.read_since(start), input_.reader.read_to() - start,
                            line_reached(input_.reader).line, label_);
  head_.formula_status = parse_formula(block.formula_text, head_.entries);
  echo_formula(request_->quiet ? nullptr : &console_, diagnostics_, head_.entries,
               head_.formula_status);
  check_text(
      writer_.write_formula_sum(block.formula_text, block.formula_reading, block.formula_cut),
      block.formula_reading, "formula line");
}

bool BlockCycle::read_cell() {
  const std::uint64_t start = input_.reader.read_to();
  const std::uint64_t first_line = input_.reader.line() + 1;
  head_.decimal_commas = false;
  const ListOutcome cell = reader_.read_cell(head_.block, head_.cell_numbers);
  if (cell.failure == ListFailure::none) {
    // Decimal commas have one warning, which says what the others would show.
    head_.decimal_commas = slips_.check_decimal_commas(
        input_.reader.read_since(start), input_.reader.read_to() - start, first_line, label_);
    if (!head_.decimal_commas) messages_.check_cell(head_.cell_numbers, cell, label_);
    return true;
  }
  ++summary_->blocks_failed;
  const IoError error = report_of(cell.failure);
  const std::string_view location = messages_.cell_not_read(cell, block_in_file());
  const bool refused =
      cell.failure != ListFailure::end_of_file && cell.failure != ListFailure::read_refused;
  if (!request_->keep_going || !refused) end_with_report(error, input_, location);
  // A refused write of what was collected ends the run there, with its own report and status.
  report_and_go_on(error, input_, location);
  if (first_failure_ == RUN_OK) first_failure_ = fatal_status(error);
  // With -k only the block is given up: what was written of it stays, with a comment that says
  // why it has no cell.
  head_.refusal = refusal_reason(start_.input_name, cell);
  writer_.write_comment_line("refcif: block not converted: " + head_.refusal);
  note_given_cell_numbers(head_.cell_numbers, head_.number, cell_sources_);
  return false;
}

LineOutcome BlockCycle::give_up_block() {
  write_table_row(BlockOutcome::refused, {}, 0);
  // With -s its file goes.
  if (!start_.split_folder.empty()) close_and_remove(output_);
  return reader_.skip_rest_of_block(skipped_line_);
}

void BlockCycle::write_cell() {
  const UnitCell& cell = head_.block.cell;
  const bool warn = !head_.decimal_commas;
  if (warn)
    warn_kept_cell_numbers(head_.cell_numbers, cell_sources_, start_.naming, messages_, label_);
  note_given_cell_numbers(head_.cell_numbers, head_.number, cell_sources_);
  writer_.write_cell_lines(cell);
  // An impossible cell spoils its own volume only: the run goes on and ends with status 3.
  head_.volume = cell_volume(cell);
  if (warn || !head_.volume)
    messages_.check_volume(head_.volume, cell, head_.cell_numbers.targets[0].item, block_in_file());
  if (warn) warn_starred_cell_fields(cell, head_.volume, head_.cell_numbers, messages_, label_);
  writer_.write_volume_line(head_.volume);
}

void BlockCycle::read_space_group() {
  RefBlock& block = head_.block;
  const ReadStatus space_group = reader_.read_space_group_line(block);
  if (space_group != ReadStatus::ok) end_at_line(space_group, InputPlace::space_group_line);
  head_.space_group_line = line_reached(input_.reader).line;
  check_text(writer_.write_symmetry_line(block.space_group, block.space_group_reading),
             block.space_group_reading, "space-group line");
  slips_.check_space_group(block.space_group.trimmed(), head_.space_group_line, label_);
  ++summary_->blocks_converted;
  if (request_->observer != nullptr) request_->observer->block_done();
  const auto elements =
      static_cast<std::size_t>(head_.formula_status > 0 ? head_.formula_status : 0);
  explicit_.begin_block(block, {head_.entries, elements}, label_, input_);
}

LineOutcome BlockCycle::write_atom_lines() {
  const LineOutcome first = atom_lines_.begin(input_.reader);
  // The loop header comes with the first atom line: a block without atoms has no empty loop.
  if (first != LineOutcome::text) {
    slips_.no_atom_lines(head_.space_group_line, label_);
    return first;
  }
  // The header and the first row are one item: a loop without a row is no CIF.
  begin_item(output_);
  writer_.write_atom_loop_header();
  explicit_.write_loop_columns(writer_);
  return atom_lines_.copy_rows(input_.reader, output_, writer_.coding, explicit_.row_check(),
                               *this);
}

void BlockCycle::finish_block(LineOutcome end) {
  const SymmetryLines lines = explicit_.finish_block(
      writer_, request_->table != nullptr ? SitesFormula::wanted : SitesFormula::left_out);
  note_complete_blocks(++summary_->blocks_complete);
  // The atom lines stand between the space-group line and the blank line that ends the block,
  // or the end of the file.
  const std::uint64_t last = line_reached(input_.reader).line;
  const std::uint64_t atom_lines =
      last - head_.space_group_line - (end == LineOutcome::blank ? 1 : 0);
  write_table_row(!head_.volume          ? BlockOutcome::no_real_volume
                  : block_warnings() > 0 ? BlockOutcome::with_warnings
                                         : BlockOutcome::converted,
                  lines, atom_lines);
}

void BlockCycle::row_copied(const AtomLineResult& copied) {
  const std::uint64_t line = line_reached(input_.reader).line;
  // A line that cannot be an atom row may be the title of a block whose blank line before it is
  // missing: then one warning stands for the block's head.
  if (copied.mend.noted() &&
      (copied.failed || !slips_.in_block_head(input_.reader, line, label_))) {
    messages_.warn({line, 1}, describe(copied.mend).view(), label_);
  }
  texts_.check(copied.decoded, copied.reading, "atom line", line, label_);
}

void BlockCycle::check_text(const DecodedText& decoded, TextReading reading,
                            std::string_view what) {
  texts_.check(decoded, reading, what, line_reached(input_.reader).line, label_);
}

void BlockCycle::end_at_line(ReadStatus status, InputPlace place) {
  ++summary_->blocks_failed;
  const IoError error =
      status == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure;
  end_with_report(
      error, input_,
      messages_.line_not_read(status, line_reached(input_.reader), place, block_in_file()));
}

std::uint64_t BlockCycle::block_warnings() const {
  return messages_.warnings() - head_.warnings_before + texts_.warnings_owed() - head_.owed_before;
}

BlockInFile BlockCycle::block_in_file() const {
  return {head_.number - BLOCK_NUMBER_BASE,
          label_,
          {head_.block.title.data(), head_.block.title_length}};
}

void BlockCycle::write_table_row(BlockOutcome outcome, const SymmetryLines& lines,
                                 std::uint64_t atom_lines) {
  if (request_->table == nullptr) return;
  const RefBlock& block = head_.block;
  BlockRow row;
  row.position = head_.number - BLOCK_NUMBER_BASE;
  row.title_line = head_.title_line;
  row.label = label_;
  row.title = {{block.title.data(), block.title_length}, block.title_reading};
  row.formula = {block.formula_text.trimmed(), block.formula_reading};
  row.formula_entries = head_.entries;
  row.formula_status = head_.formula_status;
  if (outcome != BlockOutcome::refused) {
    row.cell = &block.cell;
    row.volume = head_.volume;
    row.space_group = {block.space_group.trimmed(), block.space_group_reading};
    row.file = head_.file;
  }
  row.setting = lines.setting_name;
  row.setting_number = lines.number;
  row.formula_units = lines.formula_units;
  row.sites_formula = lines.sites_formula;
  row.atom_lines = atom_lines;
  row.warnings = block_warnings();
  row.outcome = outcome;
  if (outcome == BlockOutcome::refused) row.reason = head_.refusal;
  row.input = start_.input_name;
  request_->table->write_row(row);
}

}  // namespace refcif
