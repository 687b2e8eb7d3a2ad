#include "driver/conversion_run.hpp"

#include <optional>

#include "cell/cell_volume.hpp"
#include "driver/block_label.hpp"
#include "driver/cif_block_writer.hpp"
#include "driver/progress_line.hpp"
#include "driver/formula_echo.hpp"
#include "formula/formula_parser.hpp"
#include "records/error_stream.hpp"
#include "records/fatal_report.hpp"
#include "records/formatted_records.hpp"

namespace refcif {
namespace {

constexpr LayoutElement NAME_PROMPT_ELEMENTS[] = {
    layout::lit(" Enter name of multiple REF (no extension) :"), layout::dollar()};
constexpr RecordFormat NAME_PROMPT{NAME_PROMPT_ELEMENTS};
// The question says ".txt" although the output is the .cif: users and scripts know it as it is.
constexpr LayoutElement OVERWRITE_PROMPT_ELEMENTS[] = {
    layout::lit(" Target .txt file already exists. Overwrite? Y/N [Y]:"), layout::dollar()};
constexpr RecordFormat OVERWRITE_PROMPT{OVERWRITE_PROMPT_ELEMENTS};

// In a batch the end of the console input is handled here, not by the records' report.
constexpr bool BATCH_HANDLES_CONSOLE_END = true;

template <std::size_t N>
ReadStatus ask(TextUnit& console_output, TextUnit& console_input, const RecordFormat& prompt,
               FixedText<N>& answer, bool handles_failure = false) {
  write_formatted(console_output, prompt, {});
  return read_line(console_input, answer, handles_failure);
}

}  // namespace

ConversionRun::ConversionRun() {
  connect_console_input(console_input_);
  connect_console_output(console_output_);
}

std::uint32_t ConversionRun::run(const RunRequest& request) {
  try {
    if (set_up(request)) {
      convert_blocks(request);
      summary_.converted = true;
    }
  } catch (const RunEnd& end) {
    status_ = end.status;
  }
  close_all();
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
      } else if (const ReadStatus read = ask(console_output_, console_input_, OVERWRITE_PROMPT,
                                             overwrite_answer_, BATCH_HANDLES_CONSOLE_END);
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
  ProgressState progress_state;
  progress_state.input = input_name_;
  progress_state.place = request.place;
  progress_state.count = request.count;
  ProgressLine progress(request.progress, progress_state, input_);
  RefBlockReader reader{input_};
  CifBlockWriter writer{output_};
  FormulaEntry entries[FORMULA_MAX_ENTRIES];
  for (;;) {
    ++block_number_;
    make_block_label(block_number_, block_label_);
    if (reader.read_title(block_) == LineOutcome::end_of_input) return;
    // The data line waits for a title, so that an input ending in blank lines leaves no empty
    // data block behind.
    writer.write_data_line(block_label_.trimmed());
    writer.write_title_section(block_.title);

    reader.read_formula_line(block_);
    const FormulaStatus formula_status = parse_formula(block_.formula_text, entries);
    echo_formula(request.quiet ? nullptr : &console_output_, diagnostics_, entries, formula_status);
    writer.write_formula_sum(block_.formula_text);

    reader.read_cell(block_);
    writer.write_cell_lines(block_.cell);
    const std::optional<float> volume = cell_volume(block_.cell);
    if (!volume) {
      // An impossible cell spoils its own volume only; the run goes on and ends with status 3.
      report_no_real_volume(block_label_.trimmed());
      status_ = RUN_NO_REAL_VOLUME;
      ++summary_.warnings;
    }
    writer.write_volume_line(volume);

    reader.read_space_group_line(block_);
    writer.write_symmetry_line(block_.space_group);
    ++summary_.blocks_converted;
    progress.block_done();

    // The loop header comes with the first atom line: a block without atoms has no empty loop.
    bool loop_written = false;
    for (;;) {
      const LineOutcome outcome = reader.read_atom_line(atom_line_);
      if (outcome == LineOutcome::end_of_input) return;
      if (outcome == LineOutcome::blank) break;
      if (!loop_written) {
        writer.write_atom_loop_header();
        loop_written = true;
      }
      writer.write_atom_line(atom_line_);
    }
  }
}

void ConversionRun::close_all() {
  close(diagnostics_);
  close(input_);
  close(output_);
}

}  // namespace refcif
