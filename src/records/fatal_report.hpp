// The one way a run ends early: a report line on the error stream, then the RunEnd exception,
// which only the top of a run catches (ConversionRun::run, and the test and fuzz harnesses) to
// close the units and return the status. Nothing else in the program throws. The square-root
// report, which does not end the run, is written here too, so that every report text of the
// program stands in one file.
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

struct RunEnd {
  std::uint32_t status;
};

// Writes "refcif: severe (N): <message>, unit U, file F" to the error stream.
void write_report_line(IoError error, const UnitName& unit);

// Ends the run with the status of the report just written: throws RunEnd.
[[noreturn]] void end_run(IoError error);

// What the units collected is written first (record_sink.hpp); then the report line; then, for a
// file whose system call failed, the system's reason on a line of its own ("refcif: F: No space
// left on device"); then the end of the run.
[[noreturn]] void fatal_report(IoError error, const UnitName& unit, std::string_view reason = {});

// Writes "refcif: sqrt: domain error (6201): cell of data_<label> has no real volume", the label
// as the block's data line has it (new7000003, or x_3 with --unique-names). The run goes on; it
// ends with RUN_WITH_WARNINGS.
void report_no_real_volume(std::string_view label);

}  // namespace refcif
