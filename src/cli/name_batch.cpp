#include "cli/name_batch.hpp"

#include <memory>
#include <optional>

#include "cli/progress_line.hpp"
#include "records/error_stream.hpp"
#include "run/conversion_run.hpp"
#include "run/typed_names.hpp"

namespace refcif {
namespace {

// The progress line of a quiet run on a terminal (drawn when `enabled`), with the input's place
// among the NAMEs, while the run converts its blocks.
class ProgressObserver final : public RunObserver {
 public:
  ProgressObserver(bool enabled, std::size_t place, std::size_t count) : enabled_(enabled) {
    state_.place = place;
    state_.count = count;
  }
  void converting(std::string_view input_name, const TextUnit& input) override {
    state_.input = input_name;
    line_.emplace(enabled_, state_, input);
  }
  void block_done() override {
    if (line_) line_->block_done();
  }

 private:
  bool enabled_;
  ProgressState state_;
  std::optional<ProgressLine> line_;
};

// The summary line takes the place of the progress line of a run that converted its input.
void finish_line(const ConversionRun& run, bool progress) {
  if (progress && run.summary().converted) {
    // Every data block of the output counts, the stubs of blocks given up with -k too.
    const RunSummary& summary = run.summary();
    write_error_line(format_summary(run.input_name(), run.output_name(),
                                    summary.blocks_converted + summary.blocks_failed,
                                    summary.warnings, summary.blocks_failed));
  } else {
    clear_status_line();
  }
}

std::uint32_t run_names(const CommandLine& command, RunRequest& request, bool progress);

}  // namespace

std::string_view base_name_of(std::string_view name) {
  return input_base_name(without_quotes(name), true);
}

std::uint32_t run_conversions(const CommandLine& command, const Terminals& terminals) {
  RunRequest request;
  request.quiet = command.quiet;
  request.keep_going = command.keep_going;
  request.ascii = command.ascii;
  request.explicit_symmetry = command.explicit_symmetry;
  request.buffered = command.buffered;
  request.displacement = command.displacement;
  request.split = command.split;
  request.unique_names = command.unique_names;
  request.output_dir = command.output_dir;
  const bool progress = command.quiet && terminals.errors;
  request.console_output_is_terminal = terminals.output;
  if (command.yes) {
    request.overwrite = OverwritePolicy::replace;
  } else if (command.no_clobber) {
    request.overwrite = OverwritePolicy::keep;
  } else if (!command.names.empty() && !terminals.input) {
    // A script must never wait for an answer to a question it cannot see.
    request.overwrite = OverwritePolicy::refuse;
  }

  // The table of blocks is one file for all the NAMEs, opened before the first is converted.
  TextUnit table_unit{TABLE_UNIT};
  BlockTable table{table_unit};
  if (!command.table.empty()) {
    try {
      connect(table_unit, command.table, ConnectMode::write);
      table.write_header();
    } catch (const RunEnd& end) {
      return end.status;
    }
    request.table = &table;
  }
  const std::uint32_t status = run_names(command, request, progress);
  try {
    close(table_unit);
  } catch (const RunEnd& end) {
    if (status == RUN_OK || status == RUN_WITH_WARNINGS) return end.status;
  }
  return status;
}

namespace {

std::uint32_t run_names(const CommandLine& command, RunRequest& request, bool progress) {
  if (command.names.empty()) {
    ProgressObserver observer(progress, 1, 1);
    request.observer = &observer;
    const auto run = std::make_unique<ConversionRun>();
    const std::uint32_t status = run->run(request);
    finish_line(*run, progress);
    return status;
  }
  std::uint32_t status = RUN_OK;
  for (std::size_t i = 0; i < command.names.size(); ++i) {
    request.base_name = base_name_of(command.names[i]);
    request.input_suffix = input_suffix(without_quotes(command.names[i]), *request.base_name);
    ProgressObserver observer(progress, i + 1, command.names.size());
    request.observer = &observer;
    // Each name is a run of its own, with its own units and block numbers.
    const auto run = std::make_unique<ConversionRun>();
    const std::uint32_t run_status = run->run(request);
    // Converted with warnings is no failure: a later name that failed gives the status.
    if (status == RUN_OK || (status == RUN_WITH_WARNINGS && run_status != RUN_OK)) {
      status = run_status;
    }
    finish_line(*run, progress);
    // Nobody can answer the next question: stopping a long batch takes one end of input.
    if (run->summary().console_input_ended) break;
  }
  return status;
}

}  // namespace

}  // namespace refcif
