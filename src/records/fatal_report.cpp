#include "records/fatal_report.hpp"

#include <charconv>
#include <string>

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
  return "unknown error";
}

void write_report_line(IoError error, const UnitName& unit) {
  std::string line = "refcif: severe (";
  char digits[16];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<int>(error)).ptr);
  line += "): ";
  line += io_error_text(error);
  line += ", unit ";
  line.append(digits, std::to_chars(digits, digits + sizeof digits, unit.number).ptr);
  line += ", file ";
  line += unit.path;
  write_error_line(line);
}

void end_run(IoError error) { throw RunEnd{fatal_status(error)}; }

void fatal_report(IoError error, const UnitName& unit, std::string_view reason) {
  // Every record collected before the report is in its file when the report is read. A refusal
  // here is not reported: this report ends the run.
  write_collected_records();
  write_report_line(error, unit);
  if (unit.kind == UnitKind::file && !reason.empty()) {
    std::string line = "refcif: ";
    line += unit.path;
    line += ": ";
    line += reason;
    write_error_line(line);
  }
  end_run(error);
}

void report_no_real_volume(std::string_view label) {
  std::string line = "refcif: sqrt: domain error (6201): cell of data_";
  line += label;
  line += " has no real volume";
  write_error_line(line);
}

}  // namespace refcif
