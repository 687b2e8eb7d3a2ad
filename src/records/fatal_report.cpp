#include "records/fatal_report.hpp"

#include <string>

#include "common/append_number.hpp"
#include "platform/platform.hpp"
#include "records/ending_note.hpp"
#include "records/error_stream.hpp"
#include "records/record_sink.hpp"

namespace refcif {

std::string_view io_error_text(IoError error) {
  switch (error) {
    case IoError::permission_denied: return "permission to access file denied";
    case IoError::end_of_file: return "end-of-file during read";
    case IoError::file_not_found: return "file not found";
    case IoError::open_failure: return "open failure";
    case IoError::write_failure: return "error during write";
    case IoError::read_failure: return "error during read";
    case IoError::write_to_read_only: return "write to READONLY file";
    case IoError::list_syntax: return "list-directed I/O syntax error";
    case IoError::input_conversion: return "input conversion error";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "unknown error";
}

namespace {

void write_report_lines(IoError error, const UnitName& unit, std::string_view detail_line) {
  std::string line = "refcif: severe (";
  append_integer(line, static_cast<int>(error));
  line += "): ";
  line += io_error_text(error);
  line += ", unit ";
  append_integer(line, unit.number);
  line += ", file ";
  line += unit.path;
  write_error_line(line);
  if (!detail_line.empty()) write_error_line(detail_line);
}

// "refcif: F: REASON" for a file whose system call failed; empty for the console or no reason.
std::string reason_line(const UnitName& unit, std::string_view reason) {
  std::string line;
  if (unit.kind == UnitKind::file && !reason.empty()) {
    line = "refcif: ";
    line += unit.path;
    line += ": ";
    line += reason;
  }
  return line;
}

// The end of every report that ends a run, once what was collected is written: the note in the
// CIF, the report's lines, the line that says where the CIF ended when the note counts its
// blocks, and RunEnd.
[[noreturn]] void end_run(IoError error, const UnitName& unit, std::string_view detail_line) {
  const bool counted =
      write_report_note(io_error_text(error), unit, detail_line, is_refused_write(error));
  write_report_lines(error, unit, detail_line);
  if (counted) write_error_line(ended_after_line());
  throw RunEnd{fatal_status(error), is_refused_write(error), unit.number};
}

}  // namespace

void end_with_report(IoError error, const UnitName& unit, std::string_view detail_line) {
  // A refused write of what was collected is the report, in place of this one: without -B that
  // write would have come first, and its report with it. A report of a refused write keeps its
  // own: one report.
  if (const UnitName* refused = write_collected_records(); refused && !is_refused_write(error)) {
    const std::string line = reason_line(*refused, platform::failure_reason());
    end_run(IoError::write_failure, *refused, line);
  }
  end_run(error, unit, detail_line);
}

void report_and_go_on(IoError error, const UnitName& unit, std::string_view detail_line) {
  if (const UnitName* refused = write_collected_records())
    fatal_report(IoError::write_failure, *refused, platform::failure_reason());
  write_report_lines(error, unit, detail_line);
  // The report stands before the records made after it, as without -B, also where the standard
  // error collects.
  if (const UnitName* refused = write_standard_collected())
    fatal_report(IoError::write_failure, *refused, platform::failure_reason());
}

void fatal_report(IoError error, const UnitName& unit, std::string_view reason) {
  end_with_report(error, unit, reason_line(unit, reason));
}

void report_no_real_volume(std::string_view label) {
  std::string line = "refcif: sqrt: domain error (6201): cell of data_";
  line += label;
  line += " has no real volume";
  write_error_line(line);
}

}  // namespace refcif
