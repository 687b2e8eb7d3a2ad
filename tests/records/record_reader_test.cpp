#include "records/record_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "support/line_ends.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

using namespace std::string_literals;

struct Records {
  std::vector<std::string> records;
  RecordStart end = RecordStart::record;
};

// Reads every record, taking at most `limit` bytes of each (the rest is skipped by the next
// begin_record), until the reader reports the end of the file or a failure.
Records read_records(RecordReader& reader, std::size_t limit = SIZE_MAX) {
  Records result;
  for (int guard = 0; guard < 1000; ++guard) {
    const RecordStart start = reader.begin_record();
    if (start != RecordStart::record) {
      result.end = start;
      return result;
    }
    std::string record;
    while (record.size() < limit) {
      const int ahead = reader.peek();
      const int c = reader.get();
      EXPECT_EQ(ahead, c) << "peek and get disagree after " << record.size() << " bytes";
      if (c < 0) break;
      record += static_cast<char>(c);
    }
    if (record.size() < limit) {
      EXPECT_EQ(reader.get(), RecordReader::END_OF_RECORD) << "get after the end of a record";
      EXPECT_FALSE(reader.in_record());
    }
    result.records.push_back(std::move(record));
  }
  ADD_FAILURE() << "the reader never ended";
  return result;
}

std::vector<std::string> prefixes(const std::vector<std::string>& records, std::size_t limit) {
  std::vector<std::string> cut;
  for (const std::string& record : records) cut.push_back(record.substr(0, limit));
  return cut;
}

// Feeds bytes in chunks of a fixed size through a packet socket, so that every read the reader
// makes returns exactly one chunk.
class ChunkedFeed {
 public:
  ChunkedFeed(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_), 0);
    writer_ = std::thread([this, chunk] {
      for (std::size_t at = 0; at < bytes_.size(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes_.size() - at);
        if (send(fds_[1], bytes_.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
      }
      ::close(fds_[1]);
    });
  }
  ~ChunkedFeed() {
    ::close(fds_[0]);
    writer_.join();
  }
  platform::Handle handle() const { return fds_[0]; }

 private:
  std::string bytes_;
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

class RecordReaderTest : public testing::Test {
 protected:
  void TearDown() override {
    reader_->detach();
    for (const platform::Handle handle : handles_) platform::close_handle(handle);
  }

  // The reader attached to a fresh file holding `bytes`.
  RecordReader& open(std::string_view bytes) {
    const std::string path = scratch_.file("in" + std::to_string(handles_.size()));
    test_support::write_file(path, bytes);
    const platform::Opened opened = platform::open_for_reading(path);
    EXPECT_EQ(opened.error, platform::OpenError::none);
    handles_.push_back(opened.handle);
    reader_->attach(opened.handle);
    return *reader_;
  }

  test_support::ScratchDir scratch_;
  std::vector<platform::Handle> handles_;
  std::unique_ptr<RecordReader> reader_ = std::make_unique<RecordReader>();
};

struct Case {
  std::string bytes;
  std::vector<std::string> records;
};

const std::vector<Case>& record_cases() {
  static const std::vector<Case> cases = {
      {"", {}},
      {"abc\n", {"abc"}},
      {"abc\r\n", {"abc"}},
      {"abc\ndef\r\n", {"abc", "def"}},
      {"abc", {"abc"}},
      {"abc\r\ndef", {"abc", "def"}},
      {"\n", {""}},
      {"\r\n\n\r\n", {"", "", ""}},
      {"   \r\n", {"   "}},
      {"a\rb\r\n", {"a\rb"}},
      {"a\r\r\n", {"a\r"}},
      {"\r\r\n", {"\r"}},
      // A carriage return is dropped only directly before a line feed.
      {"abc\r", {"abc\r"}},
      {"\t x\x01\xff\0y\n"s, {"\t x\x01\xff\0y"s}},
      // A record that is the single byte 26 ends the file, whatever follows it.
      {"\x1a", {}},
      {"\x1a\n", {}},
      {"\x1a\r\n", {}},
      {"\x1a\nmore\n", {}},
      {"\x1a\r\nmore\r\n", {}},
      {"one\n\x1a\ntwo\n", {"one"}},
      {"one\r\n\x1a", {"one"}},
      // Byte 26 with anything else in its record is ordinary text.
      {"\x1a"
       "text\n",
       {"\x1a"
        "text"}},
      {"\x1a \n", {"\x1a "}},
      {"\x1a\x1a\n", {"\x1a\x1a"}},
      {"\x1a\rx\n", {"\x1a\rx"}},
      {"\x1a\r", {"\x1a\r"}},
      {"x\x1a\nnext\n", {"x\x1a", "next"}},
  };
  return cases;
}

std::string shown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      text += hex;
    }
  }
  return text;
}

// The same records from memory and from a file.
TEST_F(RecordReaderTest, RecordsFromMemoryAndFromAFile) {
  for (const Case& c : record_cases()) {
    for (const std::size_t limit : {SIZE_MAX, std::size_t{1}, std::size_t{0}}) {
      RecordReader memory(c.bytes);
      const Records from_memory = read_records(memory, limit);
      EXPECT_EQ(from_memory.records, prefixes(c.records, limit))
          << shown(c.bytes) << " limit " << limit;
      EXPECT_EQ(from_memory.end, RecordStart::end_of_file) << shown(c.bytes);
      const Records from_file = read_records(open(c.bytes), limit);
      EXPECT_EQ(from_file.records, from_memory.records) << shown(c.bytes) << " limit " << limit;
      EXPECT_EQ(from_file.end, from_memory.end) << shown(c.bytes);
    }
  }
}

TEST_F(RecordReaderTest, RecordsArrivingInSmallChunks) {
  for (const Case& c : record_cases()) {
    for (std::size_t chunk = 1; chunk <= 4; ++chunk) {
      for (const std::size_t limit : {SIZE_MAX, std::size_t{1}}) {
        ChunkedFeed feed(c.bytes, chunk);
        reader_->attach(feed.handle());
        const Records got = read_records(*reader_, limit);
        EXPECT_EQ(got.records, prefixes(c.records, limit))
            << shown(c.bytes) << " chunk " << chunk << " limit " << limit;
        EXPECT_EQ(got.end, RecordStart::end_of_file) << shown(c.bytes) << " chunk " << chunk;
        reader_->detach();
      }
    }
  }
}

TEST_F(RecordReaderTest, EndOfFileStaysEnded) {
  RecordReader& reader = open("\x1a\nmore\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.begin_record(), RecordStart::end_of_file);
  EXPECT_EQ(reader.get(), RecordReader::END_OF_RECORD);

  RecordReader& empty = open("");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(empty.begin_record(), RecordStart::end_of_file);
}

// A record far longer than the buffer is streamed: skipped, or read to its end.
TEST_F(RecordReaderTest, RecordMuchLongerThanTheBuffer) {
  const std::size_t length = 200 * 1024;
  std::string long_line(length, 'x');
  for (std::size_t i = 0; i < length; i += 997) long_line[i] = static_cast<char>('a' + i % 26);
  const std::string bytes = "first\r\n" + long_line + "\r\nnext\r\n" + long_line + "\nlast";

  for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, SIZE_MAX}) {
    const Records got = read_records(open(bytes), limit);
    EXPECT_EQ(got.records, prefixes({"first", long_line, "next", long_line, "last"}, limit))
        << "limit " << limit;
    EXPECT_EQ(got.end, RecordStart::end_of_file);
  }
}

// Line ends, and a record of byte 26, placed on either side of the first refill of the buffer.
TEST_F(RecordReaderTest, LineEndsAcrossTheBufferBoundary) {
  const std::size_t size = RecordReader::BUFFER_SIZE;
  for (std::size_t length = size - 3; length <= size + 1; ++length) {
    const std::string line(length, 'q');
    for (const std::size_t limit : {SIZE_MAX, std::size_t{5}}) {
      const std::string crlf = line + "\r\nafter\r\n";
      EXPECT_EQ(read_records(open(crlf), limit).records, prefixes({line, "after"}, limit))
          << "CR LF after " << length << " bytes, limit " << limit;
      const std::string lone_cr = line + "\rx\n";
      EXPECT_EQ(read_records(open(lone_cr), limit).records, prefixes({line + "\rx"}, limit))
          << "lone CR after " << length << " bytes, limit " << limit;
    }
    const std::string mark = line + "\n\x1a\r\nhidden\n";
    EXPECT_EQ(read_records(open(mark)).records, std::vector<std::string>{line})
        << "byte 26 after " << length << " bytes";
    const std::string text = line + "\n\x1a\rx\n";
    EXPECT_EQ(read_records(open(text)).records, (std::vector<std::string>{line, "\x1a\rx"}))
        << "byte 26 and text after " << length << " bytes";
  }
}

TEST_F(RecordReaderTest, RefusedReadFails) {
  // Reading a directory handle is refused by the system.
  const int descriptor = ::open(scratch_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(descriptor, 0);
  handles_.push_back(descriptor);
  reader_->attach(descriptor);
  EXPECT_EQ(reader_->begin_record(), RecordStart::failed);
  EXPECT_EQ(reader_->begin_record(), RecordStart::failed);
}

// Found by fuzzing: a lone end-of-file mark, where the look for a line end after it is refused
// (a pipe kept open without data, read without blocking). The end of the file must last.
TEST_F(RecordReaderTest, EndOfFileMarkLastsAfterARefusedLook) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  ASSERT_EQ(write(fds[1], "\x1a", 1), 1);
  handles_.push_back(fds[0]);
  handles_.push_back(fds[1]);
  reader_->attach(fds[0]);
  EXPECT_EQ(reader_->begin_record(), RecordStart::end_of_file);
  EXPECT_EQ(reader_->begin_record(), RecordStart::end_of_file);
}

// A console answer is complete when its line feed arrives: the reader must not wait for bytes
// beyond it, or an interactive run would stall until the user typed another line.
TEST_F(RecordReaderTest, RecordEndsWithoutWaitingForMoreInput) {
  const std::string answers[] = {"Y\n", "\n", "nacl\r\n", "\x1a\n", "ab\n"};
  for (const std::string& answer : answers) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    reader_->attach(fds[0]);

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Records got;
    std::thread reading([&] {
      // One record, or the end of the file, as a console read takes it.
      const RecordStart start = reader_->begin_record();
      if (start == RecordStart::record) {
        std::string record;
        for (int c = reader_->get(); c >= 0; c = reader_->get()) record += static_cast<char>(c);
        got.records.push_back(record);
      }
      got.end = start;
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      changed.notify_all();
    });
    bool in_time;
    {
      std::unique_lock<std::mutex> lock(mutex);
      in_time = changed.wait_for(lock, std::chrono::seconds(3), [&] { return done; });
    }
    ::close(fds[1]);  // lets a stalled reader go on
    reading.join();
    ::close(fds[0]);
    reader_->detach();

    EXPECT_TRUE(in_time) << "the read of " << shown(answer) << " waited for more input";
    if (answer == "\x1a\n") {
      EXPECT_EQ(got.end, RecordStart::end_of_file);
    } else {
      EXPECT_EQ(got.records,
                std::vector<std::string>{answer.substr(0, answer.find_first_of("\r\n"))});
    }
  }
}

TEST_F(RecordReaderTest, PositionCountsConsumedBytes) {
  RecordReader& reader = open("ab\r\ncd\n");
  EXPECT_EQ(reader.position(), 0u);
  ASSERT_EQ(reader.begin_record(), RecordStart::record);
  EXPECT_EQ(reader.get(), 'a');
  EXPECT_EQ(reader.position(), 1u);
  reader.skip_record();
  EXPECT_EQ(reader.position(), 4u);
  ASSERT_EQ(reader.begin_record(), RecordStart::record);
  reader.skip_record();
  EXPECT_EQ(reader.position(), 7u);
}

// The line and column of each record's first byte and of a byte within it, and the line reached
// at the end; the same for both line ends, and from memory and from a file.
TEST_F(RecordReaderTest, LinesAndColumns) {
  struct LineCase {
    std::string bytes;
    std::uint64_t last_line;  // the line reached once the file has ended
  };
  const LineCase cases[] = {
      {"", 0},
      {"ab\n", 1},
      {"ab\n\ncd", 3},
      {"ab\n\n\n", 3},
      {"ab\n\x1a\nhidden\n", 1},  // the mark is no line of its own
      {"a\rb\nc\n", 2},           // a carriage return inside a line is a byte of it
  };
  for (const LineCase& c : cases) {
    for (const bool crlf : {false, true}) {
      const std::string bytes = crlf ? test_support::with_crlf(c.bytes) : std::string(c.bytes);
      RecordReader memory(bytes);
      for (RecordReader* reader : {&memory, &open(bytes)}) {
        std::uint64_t line = 0;
        while (reader->begin_record() == RecordStart::record) {
          ++line;
          EXPECT_EQ(reader->line(), line) << shown(bytes);
          EXPECT_EQ(reader->column(), 1u) << shown(bytes);
          if (reader->get() >= 0) {
            EXPECT_EQ(reader->column(), 2u) << shown(bytes);
          }
        }
        EXPECT_EQ(reader->line(), c.last_line) << shown(bytes);
        EXPECT_EQ(reader->begin_record(), RecordStart::end_of_file);
        EXPECT_EQ(reader->line(), c.last_line) << shown(bytes) << " at a second look";
      }
    }
  }
}

// A refused read names the line it was reaching.
TEST_F(RecordReaderTest, RefusedReadNamesTheLineReached) {
  const int descriptor = ::open(scratch_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(descriptor, 0);
  handles_.push_back(descriptor);
  reader_->attach(descriptor);
  EXPECT_EQ(reader_->begin_record(), RecordStart::failed);
  EXPECT_EQ(reader_->line(), 1u);
  EXPECT_EQ(reader_->begin_record(), RecordStart::failed);
  EXPECT_EQ(reader_->line(), 1u);
}

// The bytes behind the position, across a refill of the buffer and across line ends.
TEST_F(RecordReaderTest, ConsumedBytesStayBehindThePosition) {
  const std::size_t before = RecordReader::BUFFER_SIZE - 10;
  const std::string bytes = std::string(before, 'a') + "\r\n0123456789abcdefghijklmnopqrst\n";
  RecordReader& reader = open(bytes);
  ASSERT_EQ(reader.begin_record(), RecordStart::record);
  for (std::size_t i = 0; i < before - 3; ++i) reader.get();
  const std::uint64_t start = reader.position();
  ASSERT_EQ(reader.begin_record(), RecordStart::record);  // past the refill
  for (int i = 0; i < 25; ++i) reader.get();
  EXPECT_EQ(reader.consumed_since(start), "aaa\r\n0123456789abcdefghijklmno");
  EXPECT_EQ(reader.column(), 26u);
  EXPECT_EQ(reader.line(), 2u);

  RecordReader memory("x y\n");
  ASSERT_EQ(memory.begin_record(), RecordStart::record);
  memory.get();
  EXPECT_EQ(memory.consumed_since(0), "x");
}

// Every record read the two ways the copy of atom lines reads them: in one step where the
// buffer holds the whole record, else begun and copied. Both must give the same records and
// lines as begin_record and read_text alone, from memory and through chunked reads.
std::vector<std::string> read_held(RecordReader& reader, std::size_t capacity, bool held_first) {
  std::vector<std::string> seen;
  for (int guard = 0; guard < 100000; ++guard) {
    std::string_view text;
    bool held = held_first && reader.begin_held_record(capacity, text);
    if (!held) {
      if (reader.begin_record() != RecordStart::record) return seen;
      text = reader.held_text(capacity, held);
    }
    std::string record;
    if (held) {
      record = text;
    } else {
      std::vector<char> copy(capacity + 1);
      bool failed = false;
      record.assign(copy.data(), reader.read_text(copy.data(), capacity, failed));
    }
    seen.push_back(std::to_string(reader.line()) + " " + record);
  }
  ADD_FAILURE() << "the reader never ended";
  return seen;
}

TEST_F(RecordReaderTest, RecordsHeldWholeReadAsCopied) {
  const std::string alphabet = "ab \r\r\n\n\x1A";
  std::mt19937 random(11);
  for (int round = 0; round < 1000; ++round) {
    std::string bytes(random() % 60, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    if (round % 100 == 0) bytes += std::string(RecordReader::BUFFER_SIZE + 7, 'x') + "\r\nz\n";
    for (const std::size_t capacity : {std::size_t{3}, std::size_t{16 * 1024}}) {
      RecordReader copied(bytes);
      RecordReader held(bytes);
      const std::vector<std::string> want = read_held(copied, capacity, false);
      EXPECT_EQ(read_held(held, capacity, true), want) << shown(bytes);
      ChunkedFeed feed(bytes, bytes.size() > 100 ? 4093 : 1 + random() % 5);
      reader_->attach(feed.handle());
      EXPECT_EQ(read_held(*reader_, capacity, true), want) << shown(bytes);
      reader_->detach();
    }
  }
}

// A first pass over records and then the same records again: from the bytes at hand, or, once
// they are gone, from the file read again; a pipe cannot go back past them.
TEST_F(RecordReaderTest, RewindReadsTheSameRecordsAgain) {
  std::string bytes;
  for (int i = 0; i < 900; ++i)
    bytes += "line " + std::to_string(i) + std::string(i % 400, 'x') + "\r\n";
  for (const int before : {0, 3, 700}) {
    for (const int ahead : {1, 5, 150}) {
      RecordReader& reader = open(bytes);
      for (int i = 0; i < before; ++i) ASSERT_EQ(reader.begin_record(), RecordStart::record);
      const RecordReader::Mark mark = reader.mark();
      const Records all = read_records(reader);
      ASSERT_TRUE(reader.rewind(mark));
      for (int i = 0; i < ahead; ++i) ASSERT_EQ(reader.begin_record(), RecordStart::record);
      ASSERT_TRUE(reader.rewind(mark));
      EXPECT_EQ(reader.line(), static_cast<std::uint64_t>(before));
      const Records again = read_records(reader);
      EXPECT_EQ(again.records, all.records) << before << " " << ahead;
      EXPECT_EQ(again.end, RecordStart::end_of_file);
    }
  }
  RecordReader memory(bytes);
  const RecordReader::Mark start = memory.mark();
  const Records all = read_records(memory);
  ASSERT_TRUE(memory.rewind(start));
  EXPECT_EQ(read_records(memory).records, all.records);

  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const std::string small = "a\nb\n";
  ASSERT_EQ(write(ends[1], small.data(), small.size()), static_cast<ssize_t>(small.size()));
  close(ends[1]);
  RecordReader piped;
  piped.attach(ends[0]);
  const RecordReader::Mark first = piped.mark();
  EXPECT_EQ(read_records(piped).records, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(piped.rewind(first));  // still at hand
  EXPECT_EQ(read_records(piped).records, (std::vector<std::string>{"a", "b"}));
  piped.detach();
  close(ends[0]);
}

}  // namespace
}  // namespace refcif
