// The run-time errors of the file layer, by the numbers its reports show.
#pragma once

#include <cstdint>
#include <string_view>

namespace refcif {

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

// The message text of a report, without its unit and file.
std::string_view io_error_text(IoError error);

// Exit status after a fatal report: the error number with the two top bits set.
constexpr std::uint32_t FATAL_STATUS_BASE = 3221225472u;
constexpr std::uint32_t fatal_status(IoError error) {
  return FATAL_STATUS_BASE + static_cast<std::uint32_t>(error);
}

// Thrown by the fatal report and caught only at the top of a run, which closes its units and
// returns the status. Nothing else in the program throws.
struct RunEnd {
  std::uint32_t status;
};

}  // namespace refcif
