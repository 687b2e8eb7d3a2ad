#include "records/error_stream.hpp"

#include <algorithm>
#include <cstring>

#include "platform/platform.hpp"

namespace refcif {
namespace {

bool status_shown = false;
constexpr char ERASE_LINE[] = "\r\033[K";

void write_error(std::string_view bytes) {
  platform::write_all(platform::standard_error(), bytes.data(), bytes.size());
}

}  // namespace

void write_error_line(std::string_view text) {
  clear_status_line();
  char line[512];
  if (text.size() < sizeof line) {
    // One write for the whole line.
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = '\n';
    write_error({line, text.size() + 1});
  } else {
    write_error(text);
    write_error("\n");
  }
}

void show_status_line(std::string_view text) {
  char line[256];
  const std::size_t n = std::min(text.size(), sizeof line - sizeof ERASE_LINE);
  std::memcpy(line, "\r", 1);
  std::memcpy(line + 1, text.data(), n);
  std::memcpy(line + 1 + n, "\033[K", 3);
  write_error({line, n + 4});
  status_shown = true;
}

void clear_status_line() {
  if (!status_shown) return;
  write_error({ERASE_LINE, sizeof ERASE_LINE - 1});
  status_shown = false;
}

}  // namespace refcif
