#include "driver/atom_line_copy.hpp"

#include <algorithm>
#include <cstring>

#include "common/fixed_text.hpp"
#include "common/line_text.hpp"
#include "records/held_records.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REFCIF_SSE2 1
#endif

namespace refcif {
namespace {

// Blanks the bytes of an 80-byte row from `from` on, without a call for a few bytes.
void blank_from(char* row, std::size_t from) {
  static_assert(ATOM_ROW_MIN_LENGTH == 80);
#ifdef REFCIF_SSE2
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i limit = _mm_set1_epi8(static_cast<char>(from));
  __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (unsigned k = 0; k < 5; ++k) {
    auto* place = reinterpret_cast<__m128i*>(row + 16 * k);
    const __m128i kept = _mm_cmplt_epi8(index, limit);
    const __m128i bytes = _mm_loadu_si128(place);
    _mm_storeu_si128(place,
                     _mm_or_si128(_mm_and_si128(kept, bytes), _mm_andnot_si128(kept, blanks)));
    index = _mm_add_epi8(index, _mm_set1_epi8(16));
  }
#else
  std::memset(row + from, ' ', ATOM_ROW_MIN_LENGTH - from);
#endif
}

}  // namespace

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
    blank_from(out, size);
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
      hold_written(write_plain_row(room, reader.held_after(line_.data())));
    } else {
      send_record(output, row_, write_plain_row(row_, reader.held_after(line_.data())));
    }
    copy_short_plain_rows(reader, output);
    outcome = begin(reader);
  }
  return outcome;
}

void AtomLineCopier::copy_short_plain_rows(RecordReader& reader, TextUnit& output) {
  constexpr std::size_t ROW_SIZE = ATOM_ROW_MIN_LENGTH + 2;
  for (;;) {
    const std::string_view ahead = reader.held_records_ahead();
    if (ahead.empty()) return;
    ShortLine lines[SHORT_LINES];
    std::size_t end = 0;
    const std::size_t found = find_short_plain_lines(
        ahead.data(), ahead.size(), reader.held_after(ahead.data()), lines, SHORT_LINES, end);
    if (found == 0) return;
    for (std::size_t k = 0; k < found; ++k) {
      char* const room = record_room(output, ROW_SIZE);
      char* const out = room != nullptr ? room : row_;
      // Eighty bytes copied at once, those past the line's end then blanked.
      std::memcpy(out, ahead.data() + lines[k].start, ATOM_ROW_MIN_LENGTH);
      blank_from(out, lines[k].length);
      out[ATOM_ROW_MIN_LENGTH] = '\r';
      out[ATOM_ROW_MIN_LENGTH + 1] = '\n';
      if (room != nullptr) {
        hold_written(ROW_SIZE);
      } else {
        send_record(output, out, ROW_SIZE);
      }
    }
    reader.take_held_records(found, ahead.data() + lines[found - 1].start, ahead.data() + end - 1);
    if (found < SHORT_LINES) return;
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
    // The commonest line of all, written as it stands, straight into the held records when the
    // output holds them.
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
      hold_written(size);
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
