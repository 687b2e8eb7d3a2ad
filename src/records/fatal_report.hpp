// The one way to a report about a failure, and so the one way a run ends early: what the units
// collected, then the report line and the line that says where or why, then the RunEnd
// exception. RunEnd is caught where a run, or a unit outside any run, is handled as a whole:
// ConversionRun::run, which closes the units and returns the status; the batch of NAMEs for the
// table of blocks, which no run owns; TextUnit's destructor, whose close has no run left to end;
// and the test and fuzz harnesses. Nothing else in the program throws. The square-root report,
// which does not end the run, is written here too, so that every report text of the program
// stands in one file.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/exit_status.hpp"
#include "records/unit_name.hpp"

namespace refcif {

// The run-time errors of the file layer, by the numbers their reports show.
enum class IoError : int {
  permission_denied = 9,
  end_of_file = 24,
  file_not_found = 29,
  open_failure = 30,
  write_failure = 38,
  read_failure = 39,
  write_to_read_only = 47,
  list_syntax = 59,
  input_conversion = 64,
};

// What a transfer does when it fails: end the run with the fatal report, or return the
// condition to a caller that acts on it (and then reports nothing itself).
enum class OnFailure { end_run, return_status };

// The message text of a report, without its unit and file.
std::string_view io_error_text(IoError error);

constexpr std::uint32_t fatal_status(IoError error) {
  return FATAL_STATUS_BASE + static_cast<std::uint32_t>(error);
}

constexpr bool is_refused_write(IoError error) {
  return error == IoError::write_failure || error == IoError::write_to_read_only;
}

struct RunEnd {
  std::uint32_t status;
  // The report was about a write that the system refused, to the unit of this number: nothing
  // more is written after it, and a batch writes no more to a unit it shares.
  bool refused_write = false;
  int unit = 0;
};

// The one function that every report ending a run goes through, in this order: what the units
// collected is written (record_sink.hpp), so that each record made before the report is in its
// file when the report is read (a refused write there is the report, report 38 in place of this
// one, unless this one is about a refused write too); the note that ends the CIF of a conversion
// that ended early (ending_note.hpp); the report line, "refcif: severe (N): <message>, unit U,
// file F"; `detail_line` on a line of its own unless it is empty (where in the input, or why the
// system refused); the line that says after how many complete blocks the CIF ends, when its note
// counts them; then RunEnd.
[[noreturn]] void end_with_report(IoError error, const UnitName& unit,
                                  std::string_view detail_line);

// The same report about a block that the run goes on after (a refused cell number with -k): a
// refused write of what was collected is then the report that ends the run, in its place.
void report_and_go_on(IoError error, const UnitName& unit, std::string_view detail_line);

// end_with_report with the system's reason for a file whose system call failed as its detail
// ("refcif: F: No space left on device"); none for the console or an empty reason.
[[noreturn]] void fatal_report(IoError error, const UnitName& unit, std::string_view reason = {});

// Writes "refcif: sqrt: domain error (6201): cell of data_<label> has no real volume", the label
// as the block's data line has it (new7000003, or x_3 with --unique-names). The run goes on; it
// ends with RUN_WITH_WARNINGS.
void report_no_real_volume(std::string_view label);

}  // namespace refcif
