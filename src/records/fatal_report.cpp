#include "records/fatal_report.hpp"

#include <string>

#include "common/append_number.hpp"
#include "platform/platform.hpp"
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

}  // namespace

void end_with_report(IoError error, const UnitName& unit, std::string_view detail_line) {
  write_collected_records();
  write_report_lines(error, unit, detail_line);
  throw RunEnd{fatal_status(error)};
}

void report_and_go_on(IoError error, const UnitName& unit, std::string_view detail_line) {
  if (const UnitName* refused = write_collected_records())
    fatal_report(IoError::write_failure, *refused, platform::failure_reason());
  write_report_lines(error, unit, detail_line);
}

void fatal_report(IoError error, const UnitName& unit, std::string_view reason) {
  std::string line;
  if (unit.kind == UnitKind::file && !reason.empty()) {
    line = "refcif: ";
    line += unit.path;
    line += ": ";
    line += reason;
  }
  end_with_report(error, unit, line);
}

void report_no_real_volume(std::string_view label) {
  std::string line = "refcif: sqrt: domain error (6201): cell of data_";
  line += label;
  line += " has no real volume";
  write_error_line(line);
}

}  // namespace refcif
