// Where an item of the input begins, taken from the record reader when the item begins: the
// line and the column, both counted from 1, the column in bytes (a tab is one column).
#pragma once

#include <cstdint>
#include <string_view>

#include "records/record_reader.hpp"

namespace refcif {

struct InputLocation {
  std::uint64_t line = 0;
  std::uint64_t column = 0;  // 0 where a place has none: the end of the file, a refused read
};

// The next byte of the reader's current record.
inline InputLocation next_byte_location(const RecordReader& reader) {
  return {reader.line(), reader.column()};
}

// The line the reader has reached, without a column.
inline InputLocation line_reached(const RecordReader& reader) { return {reader.line(), 0}; }

// Where a part that checks the input sends its warnings: "TEXT" about the item at `where` of the
// block labelled `label`. The run's messages are one.
class WarningSink {
 public:
  virtual void warn(InputLocation where, std::string_view text, std::string_view label) = 0;

 protected:
  ~WarningSink() = default;
};

}  // namespace refcif
