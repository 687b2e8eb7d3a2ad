#include "run/lines_ahead.hpp"

#include <cassert>

namespace refcif {

std::size_t look_ahead(RecordReader& reader, std::span<LineAhead> lines) {
  // The rest of the current line goes as the next read would send it: the state after is the
  // same, and the mark is where the lines looked at begin.
  reader.skip_record();
  const RecordReader::Mark mark = reader.mark();
  const auto within_budget = [&] { return reader.position() - mark.position <= LOOK_AHEAD_BUDGET; };
  std::size_t count = 0;
  for (LineAhead& line : lines) {
    if (reader.begin_record() != RecordStart::record) break;
    bool failed = false;
    line.size = reader.read_text(line.text, LINE_AHEAD_KEPT, failed);
    line.whole = reader.peek() == RecordReader::END_OF_RECORD;
    char rest[LINE_AHEAD_KEPT];
    while (!failed && within_budget() && reader.peek() >= 0)
      reader.read_text(rest, sizeof rest, failed);
    if (failed || !within_budget()) break;
    ++count;
  }
  [[maybe_unused]] const bool back = reader.rewind(mark);
  // The bytes looked at lie within the buffer's lookback.
  assert(back);
  return count;
}

}  // namespace refcif
