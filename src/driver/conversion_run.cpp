#include "driver/conversion_run.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "cell/cell_volume.hpp"
#include "driver/atom_site.hpp"
#include "driver/block_label.hpp"
#include "driver/cif_block_writer.hpp"
#include "driver/formula_echo.hpp"
#include "driver/progress_line.hpp"
#include "formula/formula_parser.hpp"
#include "platform/platform.hpp"
#include "records/error_stream.hpp"
#include "records/fatal_report.hpp"
#include "records/formatted_records.hpp"
#include "records/record_sink.hpp"

namespace refcif {
namespace {

// A warning about an atom line or the space-group line points at the line's first column.
constexpr std::uint64_t LINE_START = 1;

constexpr LayoutElement NAME_PROMPT_ELEMENTS[] = {
    layout::lit(" Enter name of multiple REF (no extension) :"), layout::dollar()};
static_assert(edits_fit(NAME_PROMPT_ELEMENTS, {}));
constexpr RecordFormat NAME_PROMPT{NAME_PROMPT_ELEMENTS};
// The question says ".txt" although the output is the .cif: users and scripts know it as it is.
constexpr LayoutElement OVERWRITE_PROMPT_ELEMENTS[] = {
    layout::lit(" Target .txt file already exists. Overwrite? Y/N [Y]:"), layout::dollar()};
static_assert(edits_fit(OVERWRITE_PROMPT_ELEMENTS, {}));
constexpr RecordFormat OVERWRITE_PROMPT{OVERWRITE_PROMPT_ELEMENTS};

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
      write_collected_records();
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
  if (request.base_name) {
    base = *request.base_name;
  } else {
    ask(console_output_, console_input_, NAME_PROMPT, base_name_);
    if (base_name_ == std::string_view("0") || base_name_.is_blank()) {
      // No name: the default files of the three units, the input first, as it must exist.
      connect_default(input_, ConnectMode::read);
      connect_default(output_, ConnectMode::write);
      connect_default(diagnostics_, ConnectMode::write);
      block_number_ = BLOCK_NUMBER_BASE;
      // Only for the summary line.
      input_name_ = default_file_name(INPUT_UNIT);
      output_name_ = default_file_name(OUTPUT_UNIT);
      return true;
    }
    base = base_name_.trimmed();
  }
  input_name_.assign(base).append(".ref");
  output_name_.assign(base).append(".cif");
  diagnostics_name_.assign(base).append(".err");

  connect(input_, input_name_, ConnectMode::read);
  if (file_exists(output_name_) && !may_replace_output(request)) return false;
  connect(output_, output_name_, ConnectMode::write);
  connect(diagnostics_, diagnostics_name_, ConnectMode::write);
  block_number_ = BLOCK_NUMBER_BASE;
  return true;
}

bool ConversionRun::may_replace_output(const RunRequest& request) {
  switch (request.overwrite) {
    case OverwritePolicy::ask:
      if (!request.base_name) {
        ask(console_output_, console_input_, OVERWRITE_PROMPT, overwrite_answer_);
      } else if (const ReadStatus read =
                     // In a batch the end of the console input is handled here, not by the
                     // records' report.
                 ask(console_output_, console_input_, OVERWRITE_PROMPT, overwrite_answer_,
                     OnFailure::return_status);
                 read != ReadStatus::ok) {
        // The console can answer no question of this batch: its report, as the dialogue would
        // give it, ends this NAME and the batch. The line end keeps the report off the prompt.
        summary_.console_input_ended = true;
        if (request.console_output_is_terminal) send_record(console_output_, "\r\n", 2);
        fatal_report(read == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure,
                     console_input_);
      }
      return !(overwrite_answer_ == std::string_view("N   ") ||
               overwrite_answer_ == std::string_view("n   "));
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
  coding_ = request.ascii ? TextCoding::cif_ascii : TextCoding::utf8;
  ProgressState progress_state;
  progress_state.input = input_name_;
  progress_state.place = request.place;
  progress_state.count = request.count;
  ProgressLine progress(request.progress, progress_state, input_);
  RefBlockReader reader{input_};
  CifBlockWriter writer{output_, coding_};
  FormulaEntry entries[FORMULA_MAX_ENTRIES];
  for (;;) {
    ++block_number_;
    make_block_label(block_number_, block_label_);
    if (reader.read_title(block_) == LineOutcome::end_of_input) return;
    ++summary_.blocks_read;
    // The data line waits for a title, so that an input ending in blank lines leaves no empty
    // data block behind.
    writer.write_data_line(block_label_.trimmed());
    check_text(writer.write_title_section(block_.title, block_.title_length, block_.title_reading),
               block_.title_reading, "title");

    const ReadStatus formula = reader.read_formula_line(block_);
    if (formula != ReadStatus::ok) end_at_line(formula, InputPlace::formula_line);
    const FormulaStatus formula_status = parse_formula(block_.formula_text, entries);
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
      // With -k only the block is given up: what was written of it stays, the next one follows.
      if (reader.skip_rest_of_block(atom_line_) == LineOutcome::end_of_input) return;
      continue;
    }
    messages_.check_cell(cell_numbers_, cell, block_label_.trimmed());
    writer.write_cell_lines(block_.cell);
    // An impossible cell spoils its own volume only: the run goes on and ends with status 3.
    const std::optional<float> volume = cell_volume(block_.cell);
    messages_.check_volume(volume, block_.cell, cell_numbers_.targets[0].item, block_in_file());
    writer.write_volume_line(volume);

    const ReadStatus space_group = reader.read_space_group_line(block_);
    if (space_group != ReadStatus::ok) end_at_line(space_group, InputPlace::space_group_line);
    check_text(writer.write_symmetry_line(block_.space_group, block_.space_group_reading),
               block_.space_group_reading, "space-group line");
    ++summary_.blocks_converted;
    progress.block_done();
    if (request.explicit_symmetry) {
      const std::span<const FormulaEntry> elements(
          entries, formula_status > 0 ? static_cast<std::size_t>(formula_status) : 0);
      symmetry_.begin(block_, elements, block_label_.trimmed(),
                      {line_reached(input_.reader).line, LINE_START});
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
        loop_written = true;
      }
      if (!request.explicit_symmetry && atom_lines_.plain_row_begun()) {
        // Most lines: copied as they stand, one after the other, with nothing to check.
        outcome = atom_lines_.copy_plain_rows(input_.reader, output_);
        continue;
      }
      ElementSymbol element;
      if (request.explicit_symmetry) {
        element = symmetry_.check_atom_line(atom_lines_.first_chunk(),
                                            {line_reached(input_.reader).line, LINE_START});
      }
      const std::string_view ninth = !request.explicit_symmetry ? std::string_view()
                                     : element.length > 0       ? element.view()
                                                                : "?";
      const bool plain = atom_lines_.plain_row_begun();
      const AtomLineResult copied = atom_lines_.copy(input_.reader, output_, coding_, ninth);
      check_atom_line(copied);
      // A read refused inside the line ends the input there, as at the start of a line.
      if (copied.failed) {
        outcome = LineOutcome::end_of_input;
        break;
      }
      if (plain) copy_checked_rows();
      outcome = atom_lines_.begin(input_.reader);
    }
    // The setting is chosen by all the block's sites, so its lines follow the atom loop.
    if (request.explicit_symmetry) symmetry_.finish(writer);
    if (outcome == LineOutcome::end_of_input) return;
  }
}

void ConversionRun::copy_checked_rows() {
  constexpr std::size_t RUN_LINES = 64;
  RecordReader& reader = input_.reader;
  for (;;) {
    const std::string_view ahead = reader.held_records_ahead();
    if (ahead.empty()) return;
    ShortLineFields lines[RUN_LINES];
    const ShortRows found = find_short_plain_lines_avx2(
        ahead.data(), ahead.size(), reader.held_after(ahead.data()), lines, RUN_LINES);
    if (found.count == 0) return;
    const std::uint64_t first_line = reader.line() + 1;
    for (std::size_t k = 0; k < found.count; ++k) {
      const ShortLineFields& line = lines[k];
      const char* const text = ahead.data() + line.start;
      AtomSite site;
      const AtomSiteRead read =
          read_atom_site(text, line.kept, line.field_start, line.field_end, site);
      const ElementSymbol element = symmetry_.check_site(site, read, {first_line + k, LINE_START});
      const std::string_view ninth = element.length > 0 ? element.view() : "?";
      // The line without its trailing blanks (up to the end of its eighth field), one blank, the
      // element, as the copy of each line writes it.
      const std::size_t kept = line.kept;
      const std::size_t size = kept + 1 + ninth.size() + 2;
      char row[ATOM_ROW_MIN_LENGTH + AtomRowWriter::NINTH_VALUE_MAX + 4];
      char* const room = record_room(output_, size);
      char* const out = room != nullptr ? room : row;
      std::memcpy(out, text, kept);
      out[kept] = ' ';
      std::memcpy(out + kept + 1, ninth.data(), ninth.size());
      out[size - 2] = '\r';
      out[size - 1] = '\n';
      if (room != nullptr) {
        record_written(output_, size);
      } else {
        send_record(output_, out, size);
      }
    }
    reader.take_held_records(found.count, ahead.data() + found.last_start,
                             ahead.data() + found.end - 1);
    if (found.count < RUN_LINES) return;
  }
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
