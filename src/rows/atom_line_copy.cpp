#include "rows/atom_line_copy.hpp"

#include <algorithm>
#include <cstring>

#include "common/fast_paths.hpp"
#include "common/fixed_text.hpp"
#include "common/line_text.hpp"
#include "records/record_room.hpp"
#include "rows/plain_row.hpp"

namespace refcif {

LineOutcome AtomLineCopier::begin(RecordReader& reader) {
  // The common line lies whole in the reader's buffer and is read where it lies.
  bool held = reader.begin_held_record(CHUNK - 1, line_);
  if (!held) {
    if (reader.begin_record() != RecordStart::record) return LineOutcome::end_of_input;
    line_ = reader.held_text(CHUNK - 1, held);
  }
  if (held) {
    whole_ = true;
    // The empty line that ends most blocks needs no scan.
    scan_ = line_.empty() ? AtomLineScan{} : scan_atom_line(line_, reader.held_before());
    return scan_.blank() ? LineOutcome::blank : LineOutcome::text;
  }
  for (;;) {
    bool failed = false;
    const std::size_t size = reader.read_text(input_, CHUNK, failed);
    if (failed) return LineOutcome::end_of_input;
    line_ = {input_, size};
    whole_ = size < CHUNK;
    if (whole_) scan_ = scan_atom_line(line_);
    if (whole_ ? !scan_.blank() : !is_blank_line(line_)) return LineOutcome::text;
    if (whole_) return LineOutcome::blank;
    // A chunk of blanks and tabs with more to come: the row begins with the first field anyway.
  }
}

LineOutcome AtomLineCopier::copy_rows(RecordReader& reader, TextUnit& output, TextCoding coding,
                                      RowCheck* check, CopiedRows& copied) {
  LineOutcome outcome = LineOutcome::text;
  while (outcome == LineOutcome::text) {
    if (check == nullptr) {
      // Most lines: copied as they stand, one after the other, with nothing to check.
      outcome = copy_plain_rows(reader, output);
      if (outcome != LineOutcome::text) break;
    }
    const AtomLineResult result = copy(reader, output, coding, check);
    copied.row_copied(result);
    if (result.failed) return LineOutcome::end_of_input;
    if (check != nullptr) copy_checked_rows(reader, output, *check);
    outcome = begin(reader);
  }
  return outcome;
}

LineOutcome AtomLineCopier::copy_plain_rows(RecordReader& reader, TextUnit& output) {
  LineOutcome outcome = LineOutcome::text;
  if (!fast_paths()) return outcome;
  while (outcome == LineOutcome::text && plain_row_begun()) {
    const std::string_view line = plain_row_line(line_);
    const std::size_t readable = reader.held_after(line_.data());
    const std::size_t longest = std::max(line.size(), ATOM_ROW_MIN_LENGTH) + LINE_END.size();
    if (char* const room = record_room(output, longest)) {
      record_written(output, write_plain_row(line, room, readable));
    } else {
      send_record(output, row_, write_plain_row(line, row_, readable));
    }
    // A row ends the item of the loop's head (begin_item).
    end_item(output);
    copy_short_plain_rows(reader, output);
    outcome = begin(reader);
  }
  return outcome;
}

void AtomLineCopier::copy_short_plain_rows(RecordReader& reader, TextUnit& output) {
  static_assert(sizeof row_ >= SHORT_LINES * SHORT_ROW_SIZE);
  for (;;) {
    const std::string_view ahead = reader.held_records_ahead();
    if (ahead.empty()) return;
    char* room = nullptr;
    std::size_t rows = rows_room(output, SHORT_ROW_SIZE, SHORT_LINES, room);
    const bool held = rows > 0;
    if (!held) {
      // An output whose records are written at once: the rows are made here first.
      room = row_;
      rows = SHORT_LINES;
    }
    const ShortRows made = make_short_plain_rows(ahead.data(), ahead.size(),
                                                 reader.held_after(ahead.data()), room, rows);
    if (made.count == 0) return;
    if (held) {
      rows_written(output, made.count, SHORT_ROW_SIZE);
    } else {
      for (std::size_t k = 0; k < made.count; ++k)
        send_record(output, room + SHORT_ROW_SIZE * k, SHORT_ROW_SIZE);
    }
    reader.take_held_records(made.count, ahead.data() + made.last_start,
                             ahead.data() + made.end - 1);
    if (made.count < rows) return;
  }
}

void AtomLineCopier::copy_checked_rows(RecordReader& reader, TextUnit& output, RowCheck& check) {
  if (!plain_copied_ || !fast_paths()) return;
  constexpr std::size_t RUN_LINES = 64;
  for (;;) {
    const std::string_view ahead = reader.held_records_ahead();
    if (ahead.empty()) return;
    ShortLineFields lines[RUN_LINES];
    const ShortRows found = find_short_plain_lines(
        ahead.data(), ahead.size(), reader.held_after(ahead.data()), lines, RUN_LINES);
    if (found.count == 0) return;
    const std::uint64_t first_line = reader.line() + 1;
    for (std::size_t k = 0; k < found.count; ++k) {
      const ShortLineFields& line = lines[k];
      const char* const text = ahead.data() + line.start;
      const std::string_view ninth =
          check.ninth_value(text, line, first_line + k).substr(0, AtomRowWriter::NINTH_VALUE_MAX);
      const std::size_t longest = line.kept + 1 + ninth.size() + LINE_END.size();
      char* const room = record_room(output, longest);
      char* const out = room != nullptr ? room : row_;
      const std::size_t size = write_plain_row({text, line.kept}, ninth, out);
      if (room != nullptr) {
        record_written(output, size);
      } else {
        send_record(output, out, size);
      }
    }
    reader.take_held_records(found.count, ahead.data() + found.last_start,
                             ahead.data() + found.end - 1);
    if (found.count < RUN_LINES) return;
  }
}

void AtomLineCopier::send(TextUnit& output) {
  // A row longer than the buffer goes in several writes; the output file sees the same bytes.
  send_record(output, row_, row_size_);
  row_size_ = 0;
}

void AtomLineCopier::take(std::string_view chunk, TextUnit& output) {
  if (row_size_ > ROW_ROOM) send(output);
  const std::size_t decoded = decoder_.decode(chunk, decoded_);
  row_size_ += rows_.take({decoded_, decoded}, row_ + row_size_);
}

AtomLineResult AtomLineCopier::copy(RecordReader& reader, TextUnit& output, TextCoding coding,
                                    RowCheck* check) {
  AtomLineResult result;
  const RowEnd end =
      check != nullptr ? check->row_end(line_, whole_, reader.line()) : RowEnd{{}, nullptr, {}};
  rows_.set_ninth_value(end.values, end.eighth_value, end.after);
  std::string_view line = line_;
  plain_copied_ = plain_row_begun();
  if (plain_copied_) {
    // The commonest line of all, written as it stands, straight into the collected records when
    // the output collects them.
    line = plain_row_line(line);
    const std::size_t longest = std::max(line.size(), ATOM_ROW_MIN_LENGTH) + 1 +
                                AtomRowWriter::NINTH_VALUE_MAX + LINE_END.size();
    char* const room = record_room(output, longest);
    char* const out = room != nullptr ? room : row_;
    std::size_t size = rows_.write_line(line, scan_, out);
    size += put_line_end(out + size);
    if (room != nullptr) {
      record_written(output, size);
    } else {
      send_record(output, out, size);
    }
    end_item(output);
    result.mend = rows_.mend();
    return result;
  }
  // A row that may go in pieces is one item; so is the loop's head with its first row.
  begin_item(output);
  if (whole_ && scan_.plain) {
    // The common line: nothing to decode. Trailing blanks past the 80th column were never
    // written, and still are not; they change none of the fields.
    row_size_ = rows_.write_line(plain_row_line(line), scan_, row_);
  } else {
    result.reading = choose_reading(line, whole_);
    decoder_.start(result.reading, coding);
    rows_.start();
    row_size_ = 0;
    take(line, output);
    while (!whole_) {
      bool failed = false;
      const std::size_t size = reader.read_text(input_, CHUNK, failed);
      if (failed) result.failed = true;
      if (size == 0) break;
      take({input_, size}, output);
    }
    char rest[TextDecoder::room_for(0)];
    const std::size_t rest_size = decoder_.finish(rest);
    if (row_size_ > ROW_ROOM) send(output);
    row_size_ += rows_.take({rest, rest_size}, row_ + row_size_);
    row_size_ += rows_.finish(row_ + row_size_);
    result.decoded = decoder_.result();
  }
  row_size_ += put_line_end(row_ + row_size_);
  send(output);
  end_item(output);
  result.mend = rows_.mend();
  return result;
}

}  // namespace refcif
