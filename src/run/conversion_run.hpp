// The frame of a run: the console dialogue, the three files, the block cycle and the end.
#pragma once

#include <cstdint>
#include <string>

#include "common/fixed_text.hpp"
#include "records/exit_status.hpp"
#include "records/record_format.hpp"
#include "records/text_unit.hpp"
#include "run/block_cycle.hpp"
#include "run/input_messages.hpp"
#include "run/run_request.hpp"

namespace refcif {

inline constexpr int INPUT_UNIT = 25;
inline constexpr int DIAGNOSTICS_UNIT = 26;
inline constexpr int OUTPUT_UNIT = 27;

// The longest base name kept from the console line: longer than any path the system can open.
inline constexpr std::size_t BASE_NAME_CAPACITY = 32768;

// One run: the dialogue or a given name, the three files, the block cycle and the end. Its five
// units hold a 64 KiB read buffer each, so a run lives on the heap (std::make_unique), not on
// the stack.
class ConversionRun {
 public:
  ConversionRun();

  // The whole run; returns its status: RUN_OK, RUN_WITH_WARNINGS, or the status of the first
  // report about a failure, the one that ended the run or one it went on after. Every unit is
  // closed on return.
  std::uint32_t run(const RunRequest& request = {});

  // What the run did, for the batch's summary line and its end.
  const RunSummary& summary() const { return summary_; }
  const std::string& input_name() const { return input_name_; }
  const std::string& output_name() const { return output_name_; }
  // Whether a file unit is still connected (never after run() has returned).
  bool files_connected() const {
    return input_.connected || output_.connected || diagnostics_.connected;
  }

 private:
  // False when the run is to end without converting (the answer N at the overwrite question).
  bool set_up(const RunRequest& request);
  bool may_replace_output(const RunRequest& request);
  // A prompt and the answer typed; the end of the console input ends the run with its report.
  template <std::size_t N>
  void ask_console(const RunRequest& request, const RecordFormat& prompt, FixedText<N>& answer);
  // What comes after the block cycle, however the run ended: the warnings given once for the
  // run and the count of failed blocks with -k (but after the report of a refused write), and
  // every unit closed.
  void end(const RunRequest& request, bool after_refused_write);
  void close_all();
  void note_failure(std::uint32_t status);

  // The run's state, kept from start to end.
  TextUnit console_input_{CONSOLE_INPUT_UNIT};
  TextUnit console_output_{CONSOLE_OUTPUT_UNIT};
  TextUnit input_{INPUT_UNIT};
  TextUnit diagnostics_{DIAGNOSTICS_UNIT};
  TextUnit output_{OUTPUT_UNIT};
  std::string input_name_;
  std::string output_name_;
  std::string diagnostics_name_;
  std::uint32_t status_ = RUN_OK;
  RunSummary summary_;
  InputMessages messages_{input_};
  bool split_ = false;     // one file per block, in the folder output_name_
  std::string name_base_;  // of the unique block names
  BlockCycle cycle_{console_output_, input_, diagnostics_, output_, messages_};

  // The answers typed at the console.
  FixedText<BASE_NAME_CAPACITY> base_name_;
  FixedText<LINE_LENGTH> overwrite_answer_;
};

}  // namespace refcif
