/*
 * Assembles one output record: field blanks any gap and hands out space, commit advances the
 * column, with_line_end yields the finished bytes.
 */
#include "records/record_builder.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace refcif {

void RecordBuilder::begin() {
  position_ = 0;
  written_ = 0;
  line_end_ = true;
}

char* RecordBuilder::field([[maybe_unused]] std::size_t width) {
  assert(width <= RECORD_CAPACITY);
  const std::size_t start = std::min(position_, RECORD_CAPACITY);
  // With 5 columns written and 3 skipped, offsets 5 to 7 are blanked, or stale bytes would be
  // sent.
  if (start > written_) std::memset(line_ + written_, ' ', start - written_);
  return line_ + start;
}

void RecordBuilder::commit(std::size_t width) {
  position_ += width;
  written_ = std::max(written_, std::min(position_, RECORD_CAPACITY));
}

void RecordBuilder::place(std::string_view text) {
  const std::size_t width = std::min(text.size(), RECORD_CAPACITY);
  std::memcpy(field(width), text.data(), width);
  commit(width);
}

std::string_view RecordBuilder::with_line_end() {
  std::size_t length = written_;
  if (line_end_) {
    // written_ stays unchanged, so a repeated call returns the same record.
    line_[length++] = '\r';
    line_[length++] = '\n';
  }
  return {line_, length};
}

}  // namespace refcif
