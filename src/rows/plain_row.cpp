#include "rows/plain_row.hpp"

#include <algorithm>

#include "common/ascii_classes.hpp"
#include "common/fixed_text.hpp"
#include "common/line_text.hpp"

namespace refcif {

std::string_view plain_row_line(std::string_view line) {
  if (line.size() <= LINE_LENGTH) return line;
  return line.substr(0, std::max(LINE_LENGTH, trimmed_length(line)));
}

std::size_t write_plain_row(std::string_view line, char* out, std::size_t readable) {
  std::size_t size = line.size();
  if (size < ATOM_ROW_MIN_LENGTH && readable >= ATOM_ROW_MIN_LENGTH) {
    // Eighty bytes copied at once, those past the line's end then blanked.
    std::memcpy(out, line.data(), ATOM_ROW_MIN_LENGTH);
    blank_row_from(out, size);
    size = ATOM_ROW_MIN_LENGTH;
  } else {
    std::memcpy(out, line.data(), size);
    if (size < ATOM_ROW_MIN_LENGTH) {
      std::memset(out + size, ' ', ATOM_ROW_MIN_LENGTH - size);
      size = ATOM_ROW_MIN_LENGTH;
    }
  }
  return size + put_line_end(out + size);
}

std::size_t write_plain_row(std::string_view line, std::string_view ninth, char* out) {
  std::size_t kept = line.size();
  while (kept > 0 && is_blank_or_tab(line[kept - 1])) --kept;
  std::memcpy(out, line.data(), kept);
  out[kept] = ' ';
  std::memcpy(out + kept + 1, ninth.data(), ninth.size());
  const std::size_t size = kept + 1 + ninth.size();
  return size + put_line_end(out + size);
}

}  // namespace refcif
