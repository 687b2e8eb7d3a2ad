#include "driver/atom_line_copy.hpp"

#include <algorithm>
#include <cstring>

#include "common/fixed_text.hpp"
#include "common/line_text.hpp"
#include "driver/row_blanks.hpp"
#include "records/record_sink.hpp"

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
    scan_ = scan_atom_line(line_, reader.held_before());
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

std::size_t AtomLineCopier::write_plain_row(char* out, std::size_t readable) const {
  std::string_view line = line_;
  // Trailing blanks past the 80th column were never written, and still are not.
  if (line.size() > LINE_LENGTH) line = line.substr(0, std::max(LINE_LENGTH, trimmed_length(line)));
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
  out[size++] = '\r';
  out[size++] = '\n';
  return size;
}

LineOutcome AtomLineCopier::copy_plain_rows(RecordReader& reader, TextUnit& output) {
  LineOutcome outcome = LineOutcome::text;
  while (outcome == LineOutcome::text && plain_row_begun()) {
    const std::size_t longest = std::max(line_.size(), ATOM_ROW_MIN_LENGTH) + 2;
    if (char* const room = record_room(output, longest)) {
      record_written(output, write_plain_row(room, reader.held_after(line_.data())));
    } else {
      send_record(output, row_, write_plain_row(row_, reader.held_after(line_.data())));
    }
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
    const ShortRows made = make_short_plain_rows_avx2(ahead.data(), ahead.size(),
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
                                    std::string_view ninth_value) {
  AtomLineResult result;
  rows_.set_ninth_value(ninth_value);
  std::string_view line = line_;
  if (whole_ && scan_.eight_bare_fields() && line.size() <= AtomRowWriter::FIELD_HOLD) {
    // The commonest line of all, written as it stands, straight into the collected records when
    // the output collects them.
    if (line.size() > LINE_LENGTH)
      line = line.substr(0, std::max(LINE_LENGTH, trimmed_length(line)));
    const std::size_t longest =
        std::max(line.size(), ATOM_ROW_MIN_LENGTH) + 1 + AtomRowWriter::NINTH_VALUE_MAX + 2;
    char* const room = record_room(output, longest);
    char* const out = room != nullptr ? room : row_;
    std::size_t size = rows_.write_line(line, scan_, out);
    out[size++] = '\r';
    out[size++] = '\n';
    if (room != nullptr) {
      record_written(output, size);
    } else {
      send_record(output, out, size);
    }
    result.mend = rows_.mend();
    return result;
  }
  if (whole_ && scan_.plain) {
    // The common line: nothing to decode. Trailing blanks past the 80th column were never
    // written, and still are not; they change none of the fields.
    if (line.size() > LINE_LENGTH)
      line = line.substr(0, std::max(LINE_LENGTH, trimmed_length(line)));
    row_size_ = rows_.write_line(line, scan_, row_);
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
  row_[row_size_++] = '\r';
  row_[row_size_++] = '\n';
  send(output);
  result.mend = rows_.mend();
  return result;
}

}  // namespace refcif
