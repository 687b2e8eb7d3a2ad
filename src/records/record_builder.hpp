// The output record being built: a line of at most RECORD_CAPACITY columns, the current column
// and the written length. A field is always edited whole; what of it lies past the capacity is
// dropped, never written past the buffer.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/line_end.hpp"

namespace refcif {

// The longest record an output transfer builds; the program's layouts stay far below it.
inline constexpr std::size_t RECORD_CAPACITY = 4096;

class RecordBuilder {
 public:
  // Leaves the line as it is (no 8 KiB fill per transfer): only the columns written are sent.
  RecordBuilder() {}

  // A new record: nothing written, at the first column, with a line end.
  void begin() {
    position_ = 0;
    written_ = 0;
    line_end_ = true;
  }

  // Room for a field of `width` columns (at most RECORD_CAPACITY) at the current column; the
  // editor fills all of it, and `commit` then moves past it. Columns skipped over before it
  // read as blanks.
  char* field([[maybe_unused]] std::size_t width) {
    assert(width <= RECORD_CAPACITY);
    const std::size_t start = std::min(position_, RECORD_CAPACITY);
    if (start > written_) std::memset(line_ + written_, ' ', start - written_);
    return line_ + start;
  }
  void commit(std::size_t width) {
    position_ += width;
    written_ = std::max(written_, std::min(position_, RECORD_CAPACITY));
  }
  // The text at the current column, cut at the capacity.
  void place(std::string_view text) {
    const std::size_t width = std::min(text.size(), RECORD_CAPACITY);
    std::memcpy(field(width), text.data(), width);
    commit(width);
  }

  void skip(std::size_t columns) { position_ += columns; }
  void omit_line_end() { line_end_ = false; }

  // The record as written: its columns up to the highest one written, and the line end (CR LF)
  // unless omit_line_end was called. Valid until the builder changes. CR LF on every platform:
  // the files and the console echo are byte for byte those that users' tools already read.
  std::string_view with_line_end() {
    std::size_t length = written_;
    if (line_end_) length += put_line_end(line_ + length);
    return {line_, length};
  }
  std::string_view text() const { return {line_, written_}; }

 private:
  // Past the capacity there is room for the rest of a field that begins inside the line, and
  // for the whole of a field that begins beyond it; neither is ever sent.
  char line_[2 * RECORD_CAPACITY];
  std::size_t position_ = 0;
  std::size_t written_ = 0;
  bool line_end_ = true;
};

}  // namespace refcif
