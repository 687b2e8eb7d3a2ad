#include "cli/name_batch.hpp"

#include <cassert>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/progress_line.hpp"
#include "platform/platform.hpp"
#include "records/error_stream.hpp"
#include "records/output_names.hpp"
#include "run/conversion_run.hpp"
#include "run/typed_names.hpp"

namespace refcif {
namespace {

// The progress line of a quiet run on a terminal (drawn when `enabled`), with the input's place
// among the NAMEs, while the run converts its blocks. A run that begins converting has connected
// and emptied its outputs.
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
  bool outputs_written() const { return line_.has_value(); }

 private:
  bool enabled_;
  ProgressState state_;
  std::optional<ProgressLine> line_;
};

// A file as the units open it, made full, so that two spellings of one file compare equal.
std::string full_file_name(std::string_view name) {
  return platform::full_path(without_surrounding_blanks(name));
}

// The outputs that the NAMEs of the batch have written so far, so that no later NAME replaces
// them: the same NAME twice, two inputs of one base name with -o, a/x and a/x.ref.
class WrittenOutputs {
 public:
  struct Output {
    std::string path;   // full
    std::string input;  // full: the input whose run wrote it
  };
  void add(const std::string& path, const std::string& input) { outputs_.push_back({path, input}); }
  const Output* find(const std::string& path) const {
    for (const Output& output : outputs_) {
      if (output.path == path) return &output;
    }
    return nullptr;
  }

 private:
  std::vector<Output> outputs_;
};

// The status of a batch after a run: the first NAME that failed gives it; converted with
// warnings is no failure, but it outlasts the clean runs after it.
std::uint32_t batch_status(std::uint32_t so_far, std::uint32_t run) {
  if (so_far == RUN_OK || (so_far == RUN_WITH_WARNINGS && run != RUN_OK)) return run;
  return so_far;
}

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

// A run in the one place that every NAME of every batch of the process takes in turn. A run holds
// five read buffers of 64 KiB: made anew for each NAME, its 670 KB are mapped, faulted in and
// unmapped again, which cost the whole-run fuzz target, a batch of one small NAME per execution,
// a sixth of its time (fuzz/README.md, "Speed").
class PlacedRun {
 public:
  PlacedRun() : run_(*new (place()) ConversionRun()) {
    assert(!taken());
    taken() = true;
  }
  ~PlacedRun() {
    run_.~ConversionRun();
    taken() = false;
  }
  PlacedRun(const PlacedRun&) = delete;
  PlacedRun& operator=(const PlacedRun&) = delete;
  ConversionRun& operator*() const { return run_; }
  ConversionRun* operator->() const { return &run_; }

 private:
  static void* place() {
    alignas(ConversionRun) static unsigned char bytes[sizeof(ConversionRun)];
    return bytes;
  }
  static bool& taken() {
    static bool one = false;
    return one;
  }
  ConversionRun& run_;
};

}  // namespace

std::uint32_t run_conversions(const CommandLine& command, const Terminals& terminals,
                              KeptSymmetry* kept) {
  // The folder of -o is looked at before anything is read or written, the dialogue's prompt too.
  const PathKind output_dir =
      command.output_dir.empty() ? PathKind::folder : path_kind(command.output_dir);
  if (output_dir != PathKind::folder) {
    const bool there = output_dir == PathKind::other;
    write_error_line("refcif: -o " + std::string(command.output_dir) +
                     (there ? ": not a folder" : ": no such folder"));
    return USAGE_ERROR_STATUS;
  }
  // A note, not a warning: the CIF is that of the run without the option, and so is the status.
  if (command.displacement != '\0' && !command.explicit_symmetry) {
    write_error_line("refcif: note: --displacement has no effect without -x (--explicit)");
  }
  RunRequest request;
  request.quiet = command.quiet;
  request.keep_going = command.keep_going;
  // CIF 1.1, which every reader takes, is ASCII: so -x writes ASCII unless --utf8 asks otherwise.
  request.ascii = command.ascii || (command.explicit_symmetry && !command.utf8);
  request.explicit_symmetry = command.explicit_symmetry;
  // The symbols one NAME looked up are there for the next.
  KeptSymmetry batch_kept;
  if (command.explicit_symmetry)
    request.kept_symmetry = (kept != nullptr ? kept : &batch_kept)->get();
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
  BlockTable table{table_unit, command.split, command.table};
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
    const PlacedRun run;
    const std::uint32_t status = run->run(request);
    finish_line(*run, progress);
    return status;
  }
  std::uint32_t status = RUN_OK;
  WrittenOutputs written;
  for (std::size_t i = 0; i < command.names.size(); ++i) {
    const std::string typed = typed_name(command.names[i]);
    const std::string_view base = input_base_name(typed, true);
    request.base_name = base;
    request.input_suffix = input_suffix(typed, base);
    const std::string input = full_file_name(std::string(base).append(request.input_suffix));
    const OutputFiles files = output_files(base, command.output_dir, command.split);
    const std::string outputs[] = {full_file_name(files.cif), full_file_name(files.err)};
    const WrittenOutputs::Output* earlier = written.find(outputs[0]);
    if (earlier == nullptr) earlier = written.find(outputs[1]);
    if (earlier != nullptr) {
      write_error_line("refcif: " + input + ": not converted: its output " + earlier->path +
                       " would replace the one written for " + earlier->input);
      status = batch_status(status, RUN_NOT_REPLACED);
      continue;
    }
    ProgressObserver observer(progress, i + 1, command.names.size());
    request.observer = &observer;
    // Each name is a run of its own, with its own units and block numbers.
    const PlacedRun run;
    status = batch_status(status, run->run(request));
    if (observer.outputs_written()) {
      for (const std::string& output : outputs) written.add(output, input);
    }
    finish_line(*run, progress);
    // Nobody can answer the next question: stopping a long batch takes one end of input.
    if (run->summary().console_input_ended) break;
    // A refused write to the table or the console, which every NAME writes to, is reported
    // once: the batch ends there.
    const int refused = run->summary().refused_unit;
    if (refused == TABLE_UNIT || refused == CONSOLE_OUTPUT_UNIT) break;
  }
  return status;
}

}  // namespace

}  // namespace refcif
