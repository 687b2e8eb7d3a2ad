// An output record put together field by field with the output editors, for the records whose
// layout is a plain run of fields (no groups, no reversion): the bytes that format control makes
// of the same layout, without walking it. The many small records of each block take this path.
#pragma once

#include <cstddef>
#include <string_view>

#include "records/output_editing.hpp"
#include "records/record_builder.hpp"
#include "records/text_unit.hpp"

namespace refcif {

class RecordLine {
 public:
  // User-provided, so that RecordLine() does not zero the 8 KiB line before every record.
  RecordLine() {}

  // A: the text as wide as it is.
  RecordLine& text(std::string_view text) {
    record_.place(text);
    return *this;
  }
  // Aw: the text cut or right-justified to `width` columns.
  RecordLine& text(std::string_view text, int width) {
    edit_text(text, width, record_.field(static_cast<std::size_t>(width)));
    record_.commit(static_cast<std::size_t>(width));
    return *this;
  }
  // Fw.d
  RecordLine& fixed(float value, int width, int decimals) {
    edit_fixed(value, width, decimals, record_.field(static_cast<std::size_t>(width)));
    record_.commit(static_cast<std::size_t>(width));
    return *this;
  }
  // nX: moves on without writing; columns passed over read as blanks once a field follows.
  RecordLine& skip(std::size_t columns) {
    record_.skip(columns);
    return *this;
  }

  // The record with its line end, as `send` writes it; valid until the line changes.
  std::string_view bytes() { return record_.with_line_end(); }
  // Writes the record with its line end in one call.
  void send(TextUnit& unit) {
    const std::string_view record = bytes();
    send_record(unit, record.data(), record.size());
  }

 private:
  RecordBuilder record_;
};

// A record of one text, (A).
inline void send_line(TextUnit& unit, std::string_view text) { RecordLine().text(text).send(unit); }

}  // namespace refcif
