#include "run/conversion_run.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "cell/cell_volume.hpp"
#include "cif/cif_block_writer.hpp"
#include "common/line_end.hpp"
#include "formula/formula_parser.hpp"
#include "records/error_stream.hpp"
#include "records/fatal_report.hpp"
#include "records/format_control.hpp"
#include "records/formatted_input.hpp"
#include "records/layout_check.hpp"
#include "records/output_names.hpp"
#include "records/record_line.hpp"
#include "records/record_room.hpp"
#include "records/split_output.hpp"
#include "records/unit_state.hpp"
#include "run/block_label.hpp"
#include "run/formula_echo.hpp"
#include "run/silent_cells.hpp"
#include "run/typed_names.hpp"
#include "symmetry/atom_site.hpp"

namespace refcif {
namespace {

// A warning about an atom line or the space-group line points at the line's first column.
constexpr std::uint64_t LINE_START = 1;

// With --explicit, each line of a run of short plain lines: its site checked, its element the
// row's ninth value.
struct SiteRowCheck final : RowCheck {
  SiteRowCheck(BlockSymmetry& block_symmetry, Displacement displacement)
      : symmetry(block_symmetry), column(displacement) {}
  std::string_view ninth_value(const char* text, const ShortLineFields& fields,
                               std::uint64_t line) override {
    AtomSite site;
    const AtomSiteRead read =
        read_atom_site(text, fields.kept, fields.field_start, fields.field_end, site);
    const ElementSymbol element = symmetry.check_site(site, read, {line, LINE_START});
    tail = make_row_tail(element.view(), column, short_line_eighth_field(text, fields));
    return tail.view();
  }

  BlockSymmetry& symmetry;
  Displacement column;
  RowTail tail;
};

constexpr LayoutElement NAME_PROMPT_ELEMENTS[] = {
    layout::lit(" Enter name of multiple REF (no extension) :"), layout::dollar()};
static_assert(edits_fit(NAME_PROMPT_ELEMENTS, {}));
constexpr RecordFormat NAME_PROMPT{NAME_PROMPT_ELEMENTS};
// The question says ".txt" although the output is the .cif: users and scripts know it as it is.
constexpr LayoutElement OVERWRITE_PROMPT_ELEMENTS[] = {
    layout::lit(" Target .txt file already exists. Overwrite? Y/N [Y]:"), layout::dollar()};
static_assert(edits_fit(OVERWRITE_PROMPT_ELEMENTS, {}));
constexpr RecordFormat OVERWRITE_PROMPT{OVERWRITE_PROMPT_ELEMENTS};

// "refcif: block not converted: typo.ref:12:5: '4.l23' is not a number".
std::string refused_block_comment(std::string_view input, const ListOutcome& cell) {
  std::string text = "refcif: block not converted: ";
  text += input;
  text += ':';
  text += std::to_string(cell.where.line);
  text += ':';
  text += std::to_string(cell.where.column);
  text += ": ";
  text += InputMessages::cell_refusal(cell);
  return text;
}

template <std::size_t N>
ReadStatus ask(TextUnit& console_output, TextUnit& console_input, const RecordFormat& prompt,
               FixedText<N>& answer, OnFailure on_failure = OnFailure::end_run) {
  write_formatted(console_output, prompt, {});
  return read_line(console_input, answer, on_failure);
}

}  // namespace

ConversionRun::ConversionRun() {
  connect_console_input(console_input_);
  connect_console_output(console_output_);
}

std::uint32_t ConversionRun::run(const RunRequest& request) {
  collect_file_records(request.buffered);
  try {
    if (set_up(request)) {
      convert_blocks(request);
      write_collected_records_or_report();
      summary_.converted = true;
    }
  } catch (const RunEnd& end) {
    note_failure(end.status);
  }
  if (first_legacy_line_ != 0) {
    std::string text = "line is not UTF-8; read as Windows-1252";
    if (later_legacy_lines_ > 0) {
      text += later_legacy_lines_ == 1 ? ", as was " : ", as were ";
      text += std::to_string(later_legacy_lines_);
      text += later_legacy_lines_ == 1 ? " later line" : " later lines";
    }
    messages_.warn({first_legacy_line_, 1}, text, first_legacy_label_.trimmed());
  }
  if (request.keep_going && summary_.blocks_failed > 0) {
    messages_.failed_blocks(summary_.blocks_failed, summary_.blocks_read);
  }
  // A unit that cannot write what it collected is closed before its report: the next try
  // closes the others.
  for (;;) {
    try {
      close_all();
      break;
    } catch (const RunEnd& end) {
      note_failure(end.status);
    }
  }
  collect_file_records(false);
  summary_.warnings = messages_.warnings();
  if (status_ == RUN_OK && summary_.warnings > 0) status_ = RUN_WITH_WARNINGS;
  return status_;
}

bool ConversionRun::set_up(const RunRequest& request) {
  std::string_view base;
  std::string_view suffix = request.input_suffix;
  if (request.base_name) {
    base = *request.base_name;
  } else {
    ask_console(request, NAME_PROMPT, base_name_);
    if (base_name_ == std::string_view("0") || base_name_.is_blank()) {
      // No name: the default files of the three units, the input first, as it must exist.
      connect_default(input_, ConnectMode::read);
      // Both outputs are open before either is emptied: a failed open leaves the other as it was.
      connect_default(output_, ConnectMode::write_unemptied);
      connect_default(diagnostics_, ConnectMode::write_unemptied);
      empty_file(output_);
      empty_file(diagnostics_);
      block_number_ = BLOCK_NUMBER_BASE;
      // The default files have no base name of their own: the input's file name stands for it.
      if (request.unique_names) name_base_ = unique_name_base(default_file_name(INPUT_UNIT));
      // Only for the summary line.
      input_name_ = default_file_name(INPUT_UNIT);
      output_name_ = default_file_name(OUTPUT_UNIT);
      return true;
    }
    // A name typed in quotes, or as the input's own name, means the input all the same.
    const std::string_view typed = without_quotes(without_surrounding_blanks(base_name_.trimmed()));
    base = input_base_name(typed, false);
    suffix = input_suffix(typed, base);
  }
  input_name_.assign(base).append(suffix);
  const std::string out = output_base(base, request.output_dir);
  output_name_.assign(out).append(".cif");
  diagnostics_name_.assign(out).append(".err");
  if (request.unique_names) name_base_ = unique_name_base(base);
  // With -s the output is the folder, asked about as the file would be; each block's file is
  // connected as the block begins.
  if (request.split) output_name_ = out;

  connect(input_, input_name_, ConnectMode::read);
  if (file_exists(output_name_) && !may_replace_output(request)) return false;
  split_ = request.split;
  // Both outputs are open before either is emptied: a failed open leaves the other as it was.
  if (split_) {
    connect(diagnostics_, diagnostics_name_, ConnectMode::write_unemptied);
    make_split_folder(output_name_, output_);
    remove_cif_files(output_name_);
  } else {
    connect(output_, output_name_, ConnectMode::write_unemptied);
    connect(diagnostics_, diagnostics_name_, ConnectMode::write_unemptied);
    empty_file(output_);
  }
  empty_file(diagnostics_);
  block_number_ = BLOCK_NUMBER_BASE;
  return true;
}

template <std::size_t N>
void ConversionRun::ask_console(const RunRequest& request, const RecordFormat& prompt,
                                FixedText<N>& answer) {
  const ReadStatus read =
      ask(console_output_, console_input_, prompt, answer, OnFailure::return_status);
  if (read == ReadStatus::ok) return;
  // The console can answer no question of this run or of a batch: its report ends this NAME and
  // the batch. On a terminal a line end keeps the report off the prompt.
  summary_.console_input_ended = true;
  if (request.console_output_is_terminal)
    send_record(console_output_, LINE_END.data(), LINE_END.size());
  fatal_report(read == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure,
               console_input_);
}

bool ConversionRun::may_replace_output(const RunRequest& request) {
  switch (request.overwrite) {
    case OverwritePolicy::ask:
      ask_console(request, OVERWRITE_PROMPT, overwrite_answer_);
      return !answer_keeps_file(overwrite_answer_.view());
    case OverwritePolicy::replace: return true;
    case OverwritePolicy::keep:
      write_error_line("refcif: " + output_name_ + " exists; skipped (--no-clobber)");
      return false;
    case OverwritePolicy::refuse:
      write_error_line("refcif: " + output_name_ +
                       " exists; give -y to replace it or -n to skip it");
      status_ = RUN_NOT_REPLACED;
      return false;
  }
  return false;
}

void ConversionRun::convert_blocks(const RunRequest& request) {
  naming_ = {request.unique_names, name_base_};
  coding_ = request.ascii ? TextCoding::cif_ascii : TextCoding::utf8;
  input_rereadable_ = can_read_again(input_);
  if (request.observer != nullptr) request.observer->converting(input_name_, input_);
  RefBlockReader reader{input_};
  CifBlockWriter writer{output_, coding_};
  FormulaEntry entries[FORMULA_MAX_ENTRIES];
  for (;;) {
    ++block_number_;
    make_block_label(naming_, block_number_, block_label_);
    if (reader.read_title(block_) == LineOutcome::end_of_input) return;
    ++summary_.blocks_read;
    const std::uint64_t title_line = line_reached(input_.reader).line;
    const std::uint64_t warnings_before = messages_.warnings();
    // The block's row in the table of blocks, filled as the block is converted.
    BlockRow row;
    if (request.table != nullptr) {
      row.position = block_number_ - BLOCK_NUMBER_BASE;
      row.title_line = title_line;
      row.label = block_label_.trimmed();
      row.title = {{block_.title.data(), block_.title_length}, block_.title_reading};
      row.input = input_name_;
    }
    // The data line waits for a title, so that an input ending in blank lines leaves no empty
    // data block behind.
    const std::int64_t place = block_number_ - BLOCK_NUMBER_BASE;
    if (split_) {
      connect(output_,
              split_file_name(output_name_, place, {block_.title.data(), block_.title_length}),
              ConnectMode::write);
    }
    writer.write_data_line(block_label_.trimmed());
    check_text(writer.write_title_section(block_.title, block_.title_length, block_.title_reading),
               block_.title_reading, "title");

    const ReadStatus formula = reader.read_formula_line(block_);
    if (formula != ReadStatus::ok) end_at_line(formula, InputPlace::formula_line);
    const FormulaStatus formula_status = parse_formula(block_.formula_text, entries);
    row.formula = {block_.formula_text.trimmed(), block_.formula_reading};
    row.formula_entries = entries;
    row.formula_status = formula_status;
    echo_formula(request.quiet ? nullptr : &console_output_, diagnostics_, entries, formula_status);
    check_text(
        writer.write_formula_sum(block_.formula_text, block_.formula_reading, block_.formula_cut),
        block_.formula_reading, "formula line");

    const ListOutcome cell = reader.read_cell(block_, cell_numbers_);
    if (cell.failure != ListFailure::none) {
      report_input(report_of(cell.failure));
      messages_.cell_not_read(cell, block_in_file());
      const bool refused =
          cell.failure != ListFailure::end_of_file && cell.failure != ListFailure::read_refused;
      if (!request.keep_going || !refused) end_run(report_of(cell.failure));
      // With -k only the block is given up: what was written of it stays, with a comment that
      // says why it has no cell, and the next one follows; with -s its file goes.
      writer.write_comment_line(refused_block_comment(input_name_, cell));
      note_given_cell_numbers(cell_numbers_, block_number_, cell_sources_);
      if (request.table != nullptr) {
        row.outcome = BlockOutcome::refused;
        row.warnings = messages_.warnings() - warnings_before;
        request.table->write_row(row);
      }
      if (split_) close_and_remove(output_);
      if (reader.skip_rest_of_block(atom_line_) == LineOutcome::end_of_input) return;
      continue;
    }
    messages_.check_cell(cell_numbers_, cell, block_label_.trimmed());
    warn_kept_cell_numbers(cell_numbers_, cell_sources_, naming_, messages_,
                           block_label_.trimmed());
    note_given_cell_numbers(cell_numbers_, block_number_, cell_sources_);
    writer.write_cell_lines(block_.cell);
    // An impossible cell spoils its own volume only: the run goes on and ends with status 3.
    const std::optional<float> volume = cell_volume(block_.cell);
    messages_.check_volume(volume, block_.cell, cell_numbers_.targets[0].item, block_in_file());
    warn_starred_cell_fields(block_.cell, volume, cell_numbers_, messages_, block_label_.trimmed());
    writer.write_volume_line(volume);

    const ReadStatus space_group = reader.read_space_group_line(block_);
    if (space_group != ReadStatus::ok) end_at_line(space_group, InputPlace::space_group_line);
    const std::uint64_t space_group_line = line_reached(input_.reader).line;
    check_text(writer.write_symmetry_line(block_.space_group, block_.space_group_reading),
               block_.space_group_reading, "space-group line");
    ++summary_.blocks_converted;
    if (request.observer != nullptr) request.observer->block_done();
    if (request.explicit_symmetry) {
      const std::span<const FormulaEntry> elements(
          entries, formula_status > 0 ? static_cast<std::size_t>(formula_status) : 0);
      symmetry_.begin(block_.space_group, block_.cell, elements, block_label_.trimmed(),
                      {line_reached(input_.reader).line, LINE_START});
      column_ = choose_displacement(request);
    }

    // The loop header comes with the first atom line: a block without atoms has no empty loop.
    bool loop_written = false;
    // Each atom line is copied whole as a mended row; with -x its start is checked against the
    // symmetry first, and its element ends the row.
    LineOutcome outcome = atom_lines_.begin(input_.reader);
    while (outcome == LineOutcome::text) {
      if (!loop_written) {
        writer.write_atom_loop_header();
        if (request.explicit_symmetry) writer.write_type_symbol_header();
        if (column_ != Displacement::none) send_line(output_, displacement_tag(column_));
        loop_written = true;
      }
      if (!request.explicit_symmetry) {
        // Most lines: copied as they stand, one after the other, with nothing to check.
        outcome = atom_lines_.copy_plain_rows(input_.reader, output_);
        if (outcome != LineOutcome::text) break;
      }
      ElementSymbol element;
      if (request.explicit_symmetry) {
        element = symmetry_.check_atom_line(atom_lines_.first_chunk(),
                                            {line_reached(input_.reader).line, LINE_START});
      }
      RowTail tail;
      // The eighth field of a line longer than its first chunk may lie past it: the row writer
      // then takes the column's value from the field as it passes.
      const bool eighth_follows = request.explicit_symmetry && column_ != Displacement::none &&
                                  !atom_lines_.whole_line_begun();
      if (request.explicit_symmetry) {
        tail =
            make_row_tail(element.view(), eighth_follows ? Displacement::none : column_,
                          eighth_field(atom_lines_.first_chunk(), atom_lines_.whole_line_begun()));
      }
      const std::string_view ninth = request.explicit_symmetry ? tail.view() : std::string_view();
      const AtomLineResult copied =
          atom_lines_.copy(input_.reader, output_, coding_, ninth, eighth_follows);
      check_atom_line(copied);
      // A read refused inside the line ends the input there, as at the start of a line.
      if (copied.failed) {
        outcome = LineOutcome::end_of_input;
        break;
      }
      if (request.explicit_symmetry) {
        SiteRowCheck check{symmetry_, column_};
        atom_lines_.copy_checked_rows(input_.reader, output_, check);
      }
      outcome = atom_lines_.begin(input_.reader);
    }
    // The setting is chosen by all the block's sites, so its lines follow the atom loop.
    SymmetryLines lines;
    if (request.explicit_symmetry) {
      lines = symmetry_.finish();
      if (lines.present) {
        writer.write_setting_name_line(lines.setting_name);
        writer.write_int_tables_number_line(lines.number);
        writer.write_hall_symbol_line(lines.hall_symbol);
        writer.write_operations_loop(lines.operations);
      }
    }
    if (request.table != nullptr) {
      row.cell = &block_.cell;
      row.volume = volume;
      row.space_group = {block_.space_group.trimmed(), block_.space_group_reading};
      row.setting = lines.setting_name;
      row.setting_number = lines.number;
      // The atom lines stand between the space-group line and the blank line that ends the
      // block, or the end of the file.
      const std::uint64_t last = line_reached(input_.reader).line;
      row.atom_lines = last - space_group_line - (outcome == LineOutcome::blank ? 1 : 0);
      row.warnings = messages_.warnings() - warnings_before;
      row.outcome = !volume            ? BlockOutcome::no_real_volume
                    : row.warnings > 0 ? BlockOutcome::with_warnings
                                       : BlockOutcome::converted;
      request.table->write_row(row);
    }
    if (outcome == LineOutcome::end_of_input) return;
  }
}

Displacement ConversionRun::choose_displacement(const RunRequest& request) {
  if (request.displacement == 'U') return Displacement::u;
  if (request.displacement == 'B') return Displacement::b;
  // The column's tag precedes the rows, and the median of all of them decides it, while the
  // lines are copied as they stream past and never kept: so the block's atom lines are read
  // twice, first counted by bands of value (which is all the median needs) and then copied. The
  // second pass reads them from the input buffer where they still lie, as the lines of most
  // blocks do, else from the file again; memory stays the same for a block of any size.
  const InputLocation first_line{line_reached(input_.reader).line + 1, LINE_START};
  const char* reason = nullptr;
  DisplacementTally tally;
  if (!input_rereadable_) {
    reason = "the input cannot be read twice to choose it";
  } else {
    const RecordReader::Mark start = input_.reader.mark();
    tally = tally_atom_lines(input_.reader);
    if (!input_.reader.rewind(start)) end_run(IoError::read_failure);
    if (tally.lines == 0) return Displacement::none;  // no atom loop
    const Displacement decided = tally.decide();
    if (decided != Displacement::none) return decided;
    reason = tally.values() == 0 ? "no displacement is a positive number"
                                 : "the median of the positive displacements is between 0.1 "
                                   "and 0.5, neither U nor B";
  }
  std::string text = "no displacement column: ";
  text += reason;
  text += "; give --displacement=U or --displacement=B";
  messages_.warn(first_line, text, block_label_.trimmed());
  return Displacement::none;
}

void ConversionRun::check_atom_line(const AtomLineResult& copied) {
  const bool noted = copied.reading == TextReading::windows_1252 || copied.decoded.switched;
  if (!copied.mend.mended() && !noted && copied.decoded.uncoded_characters == 0 &&
      copied.decoded.control_characters == 0) {
    return;  // the common line: nothing to say
  }
  const InputLocation line{line_reached(input_.reader).line, 1};
  if (copied.mend.mended())
    messages_.warn(line, describe(copied.mend).view(), block_label_.trimmed());
  note_reading(copied.reading, copied.decoded, line.line);
  check_decoded(copied.decoded, "atom line", line);
}

void ConversionRun::check_text(const DecodedText& decoded, TextReading reading,
                               std::string_view what) {
  const InputLocation line{line_reached(input_.reader).line, 1};
  note_reading(reading, decoded, line.line);
  check_decoded(decoded, what, line);
}

void ConversionRun::note_reading(TextReading reading, const DecodedText& decoded,
                                 std::uint64_t line) {
  if (reading != TextReading::windows_1252 && !decoded.switched) return;
  if (first_legacy_line_ != 0) {
    ++later_legacy_lines_;
    return;
  }
  first_legacy_line_ = line;
  first_legacy_label_ = block_label_.view();
}

void ConversionRun::check_decoded(const DecodedText& decoded, std::string_view what,
                                  InputLocation where) {
  if (decoded.uncoded_characters > 0) {
    std::string text(what);
    text += " holds ";
    text += decoded.uncoded_characters == 1
                ? std::string("a character")
                : std::to_string(decoded.uncoded_characters) + " characters";
    text += " without a CIF code; written as '?'";
    messages_.warn(where, text, block_label_.trimmed());
  }
  if (decoded.control_characters == 0) return;
  std::string text(what);
  text += decoded.control_characters == 1 ? " holds a control character" : " holds ";
  if (decoded.control_characters > 1) {
    text += std::to_string(decoded.control_characters);
    text += " control characters";
  }
  text += coding_ == TextCoding::cif_ascii ? "; written as '?'" : "; written as U+FFFD";
  messages_.warn(where, text, block_label_.trimmed());
}

BlockInFile ConversionRun::block_in_file() const {
  return {block_number_ - BLOCK_NUMBER_BASE,
          block_label_.trimmed(),
          {block_.title.data(), block_.title_length}};
}

void ConversionRun::report_input(IoError error) {
  write_report_line(error, input_);
  note_failure(fatal_status(error));
  ++summary_.blocks_failed;
}

void ConversionRun::end_at_line(ReadStatus status, InputPlace place) {
  const IoError error =
      status == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure;
  report_input(error);
  messages_.line_not_read(status, line_reached(input_.reader), place, block_in_file());
  end_run(error);
}

void ConversionRun::note_failure(std::uint32_t status) {
  // The first report gives the run its status.
  if (status_ == RUN_OK) status_ = status;
}

void ConversionRun::close_all() {
  close(diagnostics_);
  close(input_);
  close(output_);
}

}  // namespace refcif
