#include "driver/name_batch.hpp"

#include <memory>

#include "driver/conversion_run.hpp"
#include "driver/progress_line.hpp"
#include "records/error_stream.hpp"

namespace refcif {
namespace {

// The summary line takes the place of the progress line of a run that converted its input.
void finish_line(const ConversionRun& run, const RunRequest& request) {
  if (request.progress && run.summary().converted) {
    write_error_line(format_summary(run.input_name(), run.output_name(),
                                    run.summary().blocks_converted, run.summary().warnings));
  } else {
    clear_status_line();
  }
}

}  // namespace

std::string_view base_name_of(std::string_view name) {
  constexpr std::string_view SUFFIX = ".ref";
  if (name.size() > SUFFIX.size() && name.ends_with(SUFFIX)) name.remove_suffix(SUFFIX.size());
  return name;
}

std::uint32_t run_conversions(const CommandLine& command, const Terminals& terminals) {
  RunRequest request;
  request.quiet = command.quiet;
  request.keep_going = command.keep_going;
  request.ascii = command.ascii;
  request.explicit_symmetry = command.explicit_symmetry;
  request.buffered = command.buffered;
  request.progress = command.quiet && terminals.errors;
  request.console_output_is_terminal = terminals.output;
  if (command.yes) {
    request.overwrite = OverwritePolicy::replace;
  } else if (command.no_clobber) {
    request.overwrite = OverwritePolicy::keep;
  } else if (!command.names.empty() && !terminals.input) {
    // A script must never wait for an answer to a question it cannot see.
    request.overwrite = OverwritePolicy::refuse;
  }

  if (command.names.empty()) {
    const auto run = std::make_unique<ConversionRun>();
    const std::uint32_t status = run->run(request);
    finish_line(*run, request);
    return status;
  }
  std::uint32_t status = RUN_OK;
  request.count = command.names.size();
  for (std::size_t i = 0; i < command.names.size(); ++i) {
    request.base_name = base_name_of(command.names[i]);
    request.place = i + 1;
    // Each name is a run of its own, with its own units and block numbers.
    const auto run = std::make_unique<ConversionRun>();
    const std::uint32_t run_status = run->run(request);
    // Converted with warnings is no failure: a later name that failed gives the status.
    if (status == RUN_OK || (status == RUN_WITH_WARNINGS && run_status != RUN_OK)) {
      status = run_status;
    }
    finish_line(*run, request);
    // Nobody can answer the next question: stopping a long batch takes one end of input.
    if (run->summary().console_input_ended) break;
  }
  return status;
}

}  // namespace refcif
