#include "run/conversion_run.hpp"

#include <optional>
#include <string>

#include "common/line_end.hpp"
#include "records/ending_note.hpp"
#include "records/error_stream.hpp"
#include "records/fatal_report.hpp"
#include "records/format_control.hpp"
#include "records/formatted_input.hpp"
#include "records/layout_check.hpp"
#include "records/output_names.hpp"
#include "records/record_room.hpp"
#include "records/split_output.hpp"
#include "run/typed_names.hpp"

namespace refcif {
namespace {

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
  std::optional<RunEnd> ended;
  try {
    if (set_up(request)) {
      // From here until the input is read to its end, a run that ends says so in its CIF. With
      // -s the note goes in the file of the block being written.
      start_ending_note(input_, input_name_, request.ascii);
      note_unit_name(diagnostics_, diagnostics_name_);
      if (!split_) note_unit_name(output_, output_name_);
      if (request.table != nullptr) note_unit_name(request.table->unit(), request.table->name());
      note_ending_in(&output_);
      cycle_.convert(request,
                     {input_name_,
                      split_ ? output_name_ : std::string_view(),
                      {request.unique_names, name_base_}},
                     summary_);
      input_read_to_end();
      write_collected_records_or_report();
      summary_.converted = true;
    }
  } catch (const RunEnd& end) {
    ended = end;
  }
  note_ending_in(nullptr);
  stop_ending_note();
  // A block refused with -k came before whatever ended the run.
  note_failure(cycle_.first_failure());
  if (ended) {
    note_failure(ended->status);
    if (ended->refused_write) summary_.refused_unit = ended->unit;
  }
  end(request, ended && ended->refused_write);
  summary_.warnings = messages_.warnings();
  if (status_ == RUN_OK && summary_.warnings > 0) status_ = RUN_WITH_WARNINGS;
  return status_;
}

void ConversionRun::end(const RunRequest& request, bool after_refused_write) {
  // After the report of a refused write nothing more is said: the run ended there.
  if (!after_refused_write) {
    cycle_.finish_run();
    if (request.keep_going && summary_.blocks_failed > 0) {
      messages_.failed_blocks(summary_.blocks_failed, summary_.blocks_read);
    }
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
  // What the standard streams collected goes last, and a refusal is reported as any other.
  try {
    stop_collecting_or_report();
  } catch (const RunEnd& end) {
    note_failure(end.status);
    if (end.refused_write) summary_.refused_unit = end.unit;
  }
}

bool ConversionRun::set_up(const RunRequest& request) {
  std::string typed;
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
      // The default files have no base name of their own: the input's file name stands for it.
      if (request.unique_names) name_base_ = unique_name_base(default_file_name(INPUT_UNIT));
      // For the summary line and the note of a run that ends early.
      input_name_ = default_file_name(INPUT_UNIT);
      output_name_ = default_file_name(OUTPUT_UNIT);
      diagnostics_name_ = default_file_name(DIAGNOSTICS_UNIT);
      return true;
    }
    // A name typed in quotes, or as the input's own name, means the input all the same.
    typed = typed_name(without_surrounding_blanks(base_name_.trimmed()));
    base = input_base_name(typed, false);
    suffix = input_suffix(typed, base);
  }
  input_name_.assign(base).append(suffix);
  // With -s the output is the folder, asked about as the file would be; each block's file is
  // connected as the block begins.
  OutputFiles outputs = output_files(base, request.output_dir, request.split);
  output_name_ = std::move(outputs.cif);
  diagnostics_name_ = std::move(outputs.err);
  if (request.unique_names) name_base_ = unique_name_base(base);

  try {
    connect(input_, input_name_, ConnectMode::read);
  } catch (const RunEnd&) {
    // "x.ref" typed for a file that is not there was looked for as x.ref.ref: say both.
    const std::string line = missing_input_line(base, suffix, input_.path);
    if (!line.empty()) write_error_line(line);
    throw;
  }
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
