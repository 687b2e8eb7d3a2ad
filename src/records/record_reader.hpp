// Input records read through a fixed buffer: a record is the bytes up to the next line feed,
// with a carriage return just before it dropped. A record of any length is streamed, never held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"

namespace refcif {

enum class RecordStart { record, end_of_file, failed };

class RecordReader {
 public:
  static constexpr std::size_t BUFFER_SIZE = 64 * 1024;
  // Bytes after the buffer that may be read, never filled: see held_after.
  static constexpr std::size_t READ_PAD = 128;
  // Bytes consumed that a refill keeps at the front of the buffer, for consumed_since.
  static constexpr std::size_t LOOKBACK = 4 * 1024;
  // Values of `get` besides the bytes 0 to 255.
  static constexpr int END_OF_RECORD = -1;
  static constexpr int READ_FAILED = -2;
  static constexpr unsigned char END_OF_FILE_MARK = 26;

  RecordReader() = default;
  // Records in memory: the bytes are all there is, as in a file that ends after them. They must
  // outlive the reader.
  explicit RecordReader(std::string_view bytes);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Reads from the handle from now on, from its current position.
  void attach(platform::Handle handle);
  // Reads the bytes in memory from now on, as the constructor above does.
  void attach(std::string_view bytes);
  void detach();

  // Moves to the start of the next record, skipping what is left of the current one. A record
  // that is the single byte 26 reads as the end of the file, whatever follows it.
  RecordStart begin_record();
  // The next byte of the current record, END_OF_RECORD at its end (and after it), or
  // READ_FAILED when the system refuses a read.
  int get() { return held_byte() >= 0 ? static_cast<unsigned char>(data_[pos_++]) : get_slowly(); }
  // The same as `get` without consuming it.
  int peek() { return held_byte() >= 0 ? held_byte() : peek_slowly(); }
  // Copies up to `capacity` bytes of the current record into `target` and returns how many; the
  // line end is left in place. Sets `failed` when the system refuses a read.
  std::size_t read_text(char* target, std::size_t capacity, bool& failed);
  // The rest of the current record without its line end, when the whole of it is in the buffer
  // already and no longer than `capacity`: the bytes read_text would copy, left in place and
  // valid until the next call that consumes or reads. Nothing is consumed. Else empty, with
  // `held` false; a record that has ended reads as held and empty.
  std::string_view held_text(std::size_t capacity, bool& held);
  // Consumes `count` bytes of the text held_text gave, which must hold them.
  void consume_held(std::size_t count) { pos_ += count; }
  // begin_record and then held_text in one step, taken only when the next record lies whole in
  // the buffer with its line feed, is no longer than `capacity` and is no end-of-file mark, as
  // nearly every line of a file does. Else false, with nothing done: take the two steps then.
  bool begin_held_record(std::size_t capacity, std::string_view& text);
  // The bytes at hand from the start of the next record, when begin_held_record would look for it
  // there; else empty. For a copy that takes many records at once with take_held_records.
  std::string_view held_records_ahead() const;
  // Takes `count` records lying one after another from the start of held_records_ahead, each
  // ended by a line feed, as as many calls of begin_held_record would: the last, from `last` to
  // its line feed at `line_feed`, is then the current record.
  void take_held_records(std::uint64_t count, const char* last, const char* line_feed) {
    pos_ = static_cast<std::size_t>(last - data_);
    in_record_ = true;
    line_ += count;
    record_start_ = position();
    line_feed_end_ = bytes_read_ - end_ + static_cast<std::uint64_t>(line_feed - data_) + 1;
  }
  // How many bytes before the held text are at hand: they may be read as long as it may.
  std::size_t held_before() const { return pos_; }
  // How many bytes from `text` on (a byte at hand) may be read: in a file's buffer past the bytes
  // at hand too, which hold earlier bytes or zeros, so that fixed-size copies need no check.
  std::size_t held_after(const char* text) const {
    const char* end = data_ == buffer_ ? buffer_ + BUFFER_SIZE + READ_PAD : data_ + end_;
    return static_cast<std::size_t>(end - text);
  }
  // A place to read again from (see rewind): the position and the state of the record there.
  struct Mark {
    std::uint64_t position = 0;
    std::uint64_t line = 0;
    std::uint64_t record_start = 0;
    bool in_record = false;
    bool seen_eof_mark = false;
  };
  Mark mark() const { return {position(), line_, record_start_, in_record_, seen_eof_mark_}; }
  // Reads again from a mark taken earlier, as if nothing had been read since: from the bytes at
  // hand when they still are, else from the file read again from there. False when neither can
  // be (a pipe whose bytes are gone), and nothing is changed.
  bool rewind(const Mark& mark);
  // Skips the rest of the current record.
  void skip_record();
  // Before the first record only: skips a UTF-8 byte-order mark at the start of the file, which
  // editors on Windows put there and which belongs to no line.
  void skip_byte_order_mark();
  bool in_record() const { return in_record_; }
  // Bytes of the file consumed so far.
  std::uint64_t position() const { return bytes_read_ - available(); }
  // The line reached, counted from 1: the current record, the one whose read was refused, or,
  // at the end of the file, the last record (0 when there was none).
  std::uint64_t line() const { return line_; }
  // The column of the next byte of the current record, counted from 1, in bytes.
  std::uint64_t column() const { return position() - record_start_ + 1; }
  // The position past every record read so far: past the line feed of a record left begun
  // whose line feed has been found (a line copied whole from the buffer), else position().
  std::uint64_t read_to() const {
    return in_record_ && line_feed_end_ > position() ? line_feed_end_ : position();
  }
  // The bytes consumed since `start`, an earlier position(), line ends included; of more than
  // LOOKBACK bytes, only the last LOOKBACK are sure to be still held.
  std::string_view consumed_since(std::uint64_t start) const;
  // The same up to read_to(), from an earlier read_to(): the records read since, whole.
  std::string_view read_since(std::uint64_t start) const;

 private:
  // Makes at least `count` bytes available unless the file ends first; false on a read failure.
  bool fill(std::size_t count) { return available() >= count || refill(count); }
  bool refill(std::size_t count);
  // The next byte of the record when it is at hand and no line end can begin with it, else -1.
  int held_byte() const {
    const int c = in_record_ && available() > 0 ? static_cast<unsigned char>(data_[pos_]) : '\n';
    return c == '\n' || c == '\r' ? -1 : c;
  }
  int get_slowly();
  int peek_slowly();
  std::size_t available() const { return end_ - pos_; }
  // The line feed ending the record when it is at hand, found once for the copy and the skip.
  const char* held_line_feed();

  platform::Handle handle_ = platform::NO_HANDLE;
  // The bytes at hand: the buffer, or the memory the reader was made over.
  const char* data_ = buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_eof_ = false;
  bool failed_ = false;
  bool in_record_ = false;
  bool seen_eof_mark_ = false;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t line_ = 0;
  std::uint64_t record_start_ = 0;  // the position of the current record's first byte
  // Just past where held_line_feed found the record's end; stale once not past the position.
  std::uint64_t line_feed_end_ = 0;
  char buffer_[BUFFER_SIZE + READ_PAD] = {};
};

}  // namespace refcif
