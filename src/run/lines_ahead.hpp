// The lines after the reader's place, looked at and given back: read from a mark, and the reader
// rewound to it. They are kept to a few kilobytes, which the reader's buffer always holds behind
// its place (RecordReader::LOOKBACK), so the rewind never reads the file again and the reading
// after the look is the reading without it, from a pipe too.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "records/record_reader.hpp"

namespace refcif {

// A line is looked at in its first bytes; the whole of the lines looked at stays under the
// budget.
inline constexpr std::size_t LINE_AHEAD_KEPT = 256;
inline constexpr std::size_t LOOK_AHEAD_BUDGET = 3 * 1024;
static_assert(LOOK_AHEAD_BUDGET + 2 * LINE_AHEAD_KEPT < RecordReader::LOOKBACK);

struct LineAhead {
  char text[LINE_AHEAD_KEPT];
  std::size_t size = 0;
  bool whole = false;  // the line is no longer than what is kept of it

  std::string_view view() const { return {text, size}; }
};

// Reads into `lines` the lines that follow the current one (which is passed over first, as the
// next read would pass over it), up to as many as `lines` has room for; stops at the end of the
// input, a refused read, or a line that would take the look past its budget. Returns how many it
// read; the reader is then where it was.
std::size_t look_ahead(RecordReader& reader, std::span<LineAhead> lines);

}  // namespace refcif
