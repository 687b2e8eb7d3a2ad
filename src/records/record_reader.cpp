#include "records/record_reader.hpp"

#include <algorithm>
#include <cstring>

#include "common/utf8_text.hpp"

namespace refcif {

RecordReader::RecordReader(std::string_view bytes)
    : data_(bytes.data()), end_(bytes.size()), at_eof_(true), bytes_read_(bytes.size()) {}

void RecordReader::attach(platform::Handle handle) {
  handle_ = handle;
  data_ = buffer_;
  pos_ = end_ = 0;
  at_eof_ = failed_ = in_record_ = seen_eof_mark_ = false;
  bytes_read_ = line_ = record_start_ = 0;
  line_feed_end_ = 0;
}

void RecordReader::attach(std::string_view bytes) {
  attach(platform::NO_HANDLE);
  data_ = bytes.data();
  end_ = bytes.size();
  at_eof_ = true;
  bytes_read_ = bytes.size();
}

void RecordReader::detach() { attach(platform::NO_HANDLE); }

std::string_view RecordReader::consumed_since(std::uint64_t start) const {
  const std::uint64_t held_from = bytes_read_ - end_;  // the position of data_[0]
  const std::uint64_t from = std::max(start, held_from);
  return {data_ + (from - held_from), static_cast<std::size_t>(position() - from)};
}

std::string_view RecordReader::read_since(std::uint64_t start) const {
  const std::uint64_t held_from = bytes_read_ - end_;  // the position of data_[0]
  const std::uint64_t from = std::max(start, held_from);
  return {data_ + (from - held_from), static_cast<std::size_t>(read_to() - from)};
}

bool RecordReader::rewind(const Mark& mark) {
  const std::uint64_t held_from = bytes_read_ - end_;  // the position of data_[0]
  if (mark.position >= held_from && mark.position <= bytes_read_) {
    pos_ = static_cast<std::size_t>(mark.position - held_from);
  } else {
    if (data_ != buffer_ || !platform::seek_to(handle_, mark.position)) return false;
    pos_ = end_ = 0;
    bytes_read_ = mark.position;
    at_eof_ = false;
  }
  failed_ = false;
  line_ = mark.line;
  record_start_ = mark.record_start;
  in_record_ = mark.in_record;
  seen_eof_mark_ = mark.seen_eof_mark;
  line_feed_end_ = 0;
  return true;
}

bool RecordReader::refill(std::size_t count) {
  if (failed_) return false;
  if (at_eof_) return true;
  if (pos_ > LOOKBACK) {
    const std::size_t dropped = pos_ - LOOKBACK;
    std::memmove(buffer_, buffer_ + dropped, end_ - dropped);
    end_ -= dropped;
    pos_ = LOOKBACK;
  }
  while (available() < count && !at_eof_) {
    const long got = platform::read_some(handle_, buffer_ + end_, BUFFER_SIZE - end_);
    if (got < 0) {
      failed_ = true;
      return false;
    }
    if (got == 0) {
      at_eof_ = true;
    } else {
      end_ += static_cast<std::size_t>(got);
      bytes_read_ += static_cast<std::uint64_t>(got);
    }
  }
  return true;
}

RecordStart RecordReader::begin_record() {
  if (in_record_) skip_record();
  // The end-of-file mark lasts, even when the look past it was refused.
  if (seen_eof_mark_) return RecordStart::end_of_file;
  if (failed_) return RecordStart::failed;
  ++line_;  // the line reached; taken back when the file ends here
  // Bytes past a line feed are never waited for: on a console they are the user's next line.
  fill(1);
  if (available() == 0) {
    if (failed_) return RecordStart::failed;
    --line_;
    return RecordStart::end_of_file;
  }
  if (static_cast<unsigned char>(data_[pos_]) == END_OF_FILE_MARK) {
    fill(2);
    bool alone = available() == 1 || data_[pos_ + 1] == '\n';
    if (!alone && data_[pos_ + 1] == '\r') {
      fill(3);
      alone = available() >= 3 && data_[pos_ + 2] == '\n';
    }
    if (alone) {
      seen_eof_mark_ = true;
      --line_;
      return RecordStart::end_of_file;
    }
  }
  in_record_ = true;
  record_start_ = position();
  return RecordStart::record;
}

int RecordReader::peek_slowly() {
  if (!in_record_) return END_OF_RECORD;
  if (!fill(1)) return READ_FAILED;
  if (available() == 0) return END_OF_RECORD;
  const char c = data_[pos_];
  if (c == '\n') return END_OF_RECORD;
  if (c == '\r') {
    // Only a carriage return needs the byte after it.
    fill(2);
    if (available() == 1) return failed_ ? READ_FAILED : '\r';
    if (data_[pos_ + 1] == '\n') return END_OF_RECORD;
  }
  return static_cast<unsigned char>(c);
}

int RecordReader::get_slowly() {
  const int c = peek_slowly();
  if (c == END_OF_RECORD) {
    if (in_record_) {
      // Consume the line end: LF, or CR LF.
      if (available() > 0) pos_ += data_[pos_] == '\r' ? 2 : 1;
      in_record_ = false;
    }
    return END_OF_RECORD;
  }
  if (c == READ_FAILED) {
    in_record_ = false;
    return READ_FAILED;
  }
  ++pos_;
  return c;
}

const char* RecordReader::held_line_feed() {
  const std::uint64_t here = position();
  const std::uint64_t held_from = bytes_read_ - end_;  // the position of data_[0]
  if (line_feed_end_ <= here) {
    const auto* lf = static_cast<const char*>(std::memchr(data_ + pos_, '\n', available()));
    if (lf == nullptr) return nullptr;
    line_feed_end_ = held_from + static_cast<std::uint64_t>(lf - data_) + 1;
  }
  return data_ + (line_feed_end_ - 1 - held_from);
}

std::size_t RecordReader::read_text(char* target, std::size_t capacity, bool& failed) {
  std::size_t copied = 0;
  while (copied < capacity && in_record_) {
    if (!fill(1)) {
      failed = true;
      in_record_ = false;
      break;
    }
    if (available() == 0) break;
    const char* start = data_ + pos_;
    if (*start == '\r') {
      // A carriage return is data unless a line feed follows: `get` decides.
      const int c = get();
      if (c == READ_FAILED) failed = true;
      if (c < 0) break;
      target[copied++] = static_cast<char>(c);
      continue;
    }
    // Copy up to the line feed, a carriage return, the capacity or the end of the buffer.
    const std::size_t window = std::min(available(), capacity - copied);
    const char* lf = held_line_feed();
    if (lf != nullptr && static_cast<std::size_t>(lf - start) >= window) lf = nullptr;
    std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - start) : window;
    if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', n))) {
      n = static_cast<std::size_t>(cr - start);
    }
    std::memcpy(target + copied, start, n);
    copied += n;
    pos_ += n;
    if (lf != nullptr && data_[pos_] == '\n') break;  // the line end stays for skip_record
  }
  return copied;
}

bool RecordReader::begin_held_record(std::size_t capacity, std::string_view& text) {
  if (seen_eof_mark_ || failed_) return false;
  const std::uint64_t held_from = bytes_read_ - end_;  // the position of data_[0]
  std::size_t from = pos_;
  if (in_record_) {
    // Past the current record's line feed, when it has been found.
    if (line_feed_end_ <= position()) return false;
    from = static_cast<std::size_t>(line_feed_end_ - held_from);
  }
  if (from >= end_ || static_cast<unsigned char>(data_[from]) == END_OF_FILE_MARK) return false;
  const auto* lf = static_cast<const char*>(std::memchr(data_ + from, '\n', end_ - from));
  if (lf == nullptr) return false;
  const char* start = data_ + from;
  const char* end = lf > start && lf[-1] == '\r' ? lf - 1 : lf;
  const auto size = static_cast<std::size_t>(end - start);
  if (size > capacity) return false;
  pos_ = from;
  in_record_ = true;
  ++line_;
  record_start_ = position();
  line_feed_end_ = held_from + static_cast<std::uint64_t>(lf - data_) + 1;
  text = {start, size};
  return true;
}

std::string_view RecordReader::held_records_ahead() const {
  if (seen_eof_mark_ || failed_) return {};
  std::size_t from = pos_;
  if (in_record_) {
    if (line_feed_end_ <= position()) return {};
    from = static_cast<std::size_t>(line_feed_end_ - (bytes_read_ - end_));
  }
  if (from >= end_) return {};
  return {data_ + from, end_ - from};
}

std::string_view RecordReader::held_text(std::size_t capacity, bool& held) {
  held = true;
  if (!in_record_) return {};
  const char* start = data_ + pos_;
  const char* end = held_line_feed();
  if (end != nullptr) {
    // A carriage return just before the line feed belongs to the line end; any other is data.
    if (end > start && end[-1] == '\r') --end;
  } else if (at_eof_ && !failed_) {
    end = data_ + end_;  // the last record, with no line end; a carriage return there is data
  } else {
    held = false;
    return {};
  }
  const auto size = static_cast<std::size_t>(end - start);
  if (size > capacity) {
    held = false;
    return {};
  }
  return {start, size};
}

void RecordReader::skip_byte_order_mark() {
  if (line_ != 0 || in_record_ || position() != 0) return;
  if (!fill(1) || available() == 0 || data_[pos_] != '\xEF') return;
  if (!fill(3)) return;
  if (byte_order_mark_length({data_ + pos_, available()}) != 0) pos_ += UTF8_BYTE_ORDER_MARK.size();
}

void RecordReader::skip_record() {
  while (in_record_) {
    // Scan the buffer for the line feed directly rather than byte by byte through get().
    if (available() == 0 && !fill(1)) {
      in_record_ = false;
      return;
    }
    if (available() == 0) {
      in_record_ = false;
      return;
    }
    if (const char* lf = held_line_feed()) {
      pos_ = static_cast<std::size_t>(lf - data_) + 1;
      in_record_ = false;
      return;
    }
    pos_ = end_;
  }
}

}  // namespace refcif
