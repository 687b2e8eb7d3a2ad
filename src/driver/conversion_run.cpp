#include "driver/conversion_run.hpp"

#include <optional>

#include "cell/cell_volume.hpp"
#include "driver/block_label.hpp"
#include "driver/cif_block_writer.hpp"
#include "driver/progress_line.hpp"
#include "formula/formula_echo.hpp"
#include "formula/formula_parser.hpp"
#include "records/error_stream.hpp"
#include "records/formatted_records.hpp"

namespace refcif {
namespace {

constexpr LayoutElement NAME_PROMPT_ELEMENTS[] = {
    layout::lit(" Enter name of multiple REF (no extension) :"), layout::dollar()};
constexpr RecordFormat NAME_PROMPT{NAME_PROMPT_ELEMENTS};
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

void report_no_real_volume(std::string_view label) {
  std::string line = "refcif: sqrt: domain error (6201): cell of data_new";
  line += label;
  line += " has no real volume";
  write_error_line(line);
}

}  // namespace

ConversionRun::ConversionRun() {
  connect_console_input(console_input);
  connect_console_output(console_output);
}

std::uint32_t ConversionRun::run(const RunRequest& request) {
  try {
    if (set_up(request)) {
      convert_blocks(request);
      converted = true;
    }
  } catch (const RunEnd& end) {
    status = end.status;
  }
  close_all();
  return status;
}

bool ConversionRun::set_up(const RunRequest& request) {
  std::string_view base;
  if (request.base_name) {
    base = *request.base_name;
  } else {
    ask(console_output, console_input, NAME_PROMPT, base_name);
    if (base_name == std::string_view("0") || base_name.is_blank()) {
      // No name: the default files of the three units, the input first, as it must exist.
      connect_default(input, ConnectMode::read);
      connect_default(output, ConnectMode::write);
      connect_default(diagnostics, ConnectMode::write);
      block_number = BLOCK_NUMBER_BASE;
      // Only for the summary line.
      input_name = default_file_name(INPUT_UNIT);
      output_name = default_file_name(OUTPUT_UNIT);
      return true;
    }
    base = base_name.trimmed();
  }
  input_name.assign(base).append(".ref");
  output_name.assign(base).append(".cif");
  diagnostics_name.assign(base).append(".err");

  connect(input, input_name, ConnectMode::read);
  output_exists = file_exists(output_name);
  if (output_exists && !may_replace_output(request)) return false;
  connect(output, output_name, ConnectMode::write);
  connect(diagnostics, diagnostics_name, ConnectMode::write);
  block_number = BLOCK_NUMBER_BASE;
  return true;
}

bool ConversionRun::may_replace_output(const RunRequest& request) {
  switch (request.overwrite) {
    case OverwritePolicy::ask:
      if (!request.base_name) {
        ask(console_output, console_input, OVERWRITE_PROMPT, overwrite_answer);
      } else if (const ReadStatus read = ask(console_output, console_input, OVERWRITE_PROMPT,
                                             overwrite_answer, BATCH_HANDLES_CONSOLE_END);
                 read != ReadStatus::ok) {
        // The console can answer no question of this batch: its report, as the dialogue would
        // give it, ends this NAME and the batch. The line end keeps the report off the prompt.
        console_input_ended = true;
        if (request.console_output_is_terminal) send_record(console_output, "\r\n", 2);
        fatal_report(read == ReadStatus::end_of_file ? IoError::end_of_file : IoError::read_failure,
                     console_input);
      }
      return !(overwrite_answer == std::string_view("N   ") ||
               overwrite_answer == std::string_view("n   "));
    case OverwritePolicy::replace: return true;
    case OverwritePolicy::keep:
      write_error_line("refcif: " + output_name + " exists; skipped (--no-clobber)");
      return false;
    case OverwritePolicy::refuse:
      write_error_line("refcif: " + output_name +
                       " exists; give -y to replace it or -n to skip it");
      status = RUN_NOT_REPLACED;
      return false;
  }
  return false;
}

void ConversionRun::convert_blocks(const RunRequest& request) {
  ProgressState progress_state;
  progress_state.input = input_name;
  progress_state.place = request.place;
  progress_state.count = request.count;
  ProgressLine progress(request.progress, progress_state, input);
  RefBlockReader reader{input};
  CifBlockWriter writer{output};
  FormulaEntry entries[FORMULA_MAX_ENTRIES];
  for (;;) {
    ++block_number;
    make_block_label(block_number, block_label);
    if (reader.read_title(block) == LineOutcome::end_of_input) return;
    // The data line waits for a title, so that an input ending in blank lines leaves no empty
    // data block behind.
    writer.write_data_line(block_label.trimmed());
    writer.write_title_section(block.title);

    reader.read_formula_line(block);
    const FormulaStatus formula_status = parse_formula(block.formula_text, entries);
    echo_formula(request.quiet ? nullptr : &console_output, diagnostics, entries, formula_status);
    writer.write_formula_sum(block.formula_text);

    reader.read_cell(block);
    writer.write_cell_lines(block.cell);
    const std::optional<float> volume = cell_volume(block.cell);
    if (!volume) {
      // An impossible cell spoils its own volume only; the run goes on and ends with status 3.
      report_no_real_volume(block_label.trimmed());
      status = RUN_NO_REAL_VOLUME;
      ++warnings;
    }
    writer.write_volume_line(volume);

    reader.read_space_group_line(block);
    writer.write_symmetry_line(block.space_group);
    ++blocks_converted;
    progress.block_done();

    // The loop header comes with the first atom line: a block without atoms has no empty loop.
    bool loop_written = false;
    for (;;) {
      const LineOutcome outcome = reader.read_atom_line(atom_line);
      if (outcome == LineOutcome::end_of_input) return;
      if (outcome == LineOutcome::blank) break;
      if (!loop_written) {
        writer.write_atom_loop_header();
        loop_written = true;
      }
      writer.write_atom_line(atom_line);
    }
  }
}

void ConversionRun::close_all() {
  close(diagnostics);
  close(input);
  close(output);
}

}  // namespace refcif
