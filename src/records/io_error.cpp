/*
 * Turns an error number of the file layer into fixed message text; the views point at string
 * literals, so they stay valid for the whole run and nobody frees them.
 */
#include "records/io_error.hpp"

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
  // Reached only by a value outside the enumerators, such as a cast from 1; with no default above,
  // a compiler can warn when a new enumerator lacks its case.
  return "unknown error";
}

}  // namespace refcif
