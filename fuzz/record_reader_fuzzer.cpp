// The record reader over the fuzz input, read back record by record with a pseudo-random mix
// of get, peek and skip_record, and checked against the records cut from the same bytes:
// a record is the bytes up to a line feed, with a carriage return just before it dropped;
// a last line without a line feed is a record; a record holding only the byte 26 ends the file.
//
// Byte 0 picks the source: 0 a regular file; 1 a pipe in packet mode, so that every chunk
// written arrives as a read of its own and a line end can be split across refills; 2 the same
// pipe kept open and non-blocking, so that the read after the data is refused; 3 a file whose
// data starts just before the end of the first buffer fill, after a filler record (bit 2 of
// byte 0 set: without a line end, so that the first record is longer than the buffer).
// Byte 1 seeds the chunk sizes and the calls. The rest is the data.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "records/record_reader.hpp"

namespace {

using namespace refcif;
using fuzz::check;

constexpr int END_OF_RECORD = RecordReader::END_OF_RECORD;
constexpr int READ_FAILED = RecordReader::READ_FAILED;
constexpr std::size_t PACKET_LIMIT = 4096;  // a larger write becomes several packets

enum class Source { file, pipe, failing_pipe, late_file };

struct Record {
  std::size_t begin;
  std::size_t length;  // without the line end
  std::size_t next;    // where the next record begins
};

struct Model {
  std::vector<Record> records;
  std::size_t end = 0;  // the position at the end of the file: its size, or the mark's record
};

Model cut_records(const std::string& bytes) {
  Model model;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    const std::size_t line_feed = bytes.find('\n', begin);
    Record record{begin, 0, bytes.size()};
    if (line_feed == std::string::npos) {
      record.length = bytes.size() - begin;
    } else {
      record.length = line_feed - begin;
      if (record.length > 0 && bytes[line_feed - 1] == '\r') --record.length;
      record.next = line_feed + 1;
    }
    if (record.length == 1 &&
        static_cast<unsigned char>(bytes[begin]) == RecordReader::END_OF_FILE_MARK) {
      model.end = begin;
      return model;
    }
    model.records.push_back(record);
    begin = record.next;
  }
  model.end = bytes.size();
  return model;
}

struct Random {
  std::uint32_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : next() % n; }
};

int pipe_slots(int descriptor) {
  fcntl(descriptor, F_SETPIPE_SZ, 1 << 20);
  const int size = fcntl(descriptor, F_GETPIPE_SZ);
  return size > 0 ? size / 4096 : 0;
}

// Opens a packet-mode pipe and writes `bytes` into it in chunks, all before the first read.
// Returns the read end, or -1 when the pipe cannot hold that many packets.
int fill_pipe(const std::string& bytes, Random& random, bool failing, int& writer) {
  int ends[2];
  if (pipe2(ends, O_DIRECT | O_CLOEXEC) != 0) return -1;
  const std::size_t slots = static_cast<std::size_t>(pipe_slots(ends[1]));
  if (slots < 8 || bytes.size() > (slots - 4) * PACKET_LIMIT) {
    ::close(ends[0]);
    ::close(ends[1]);
    return -1;
  }
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  std::size_t at = 0;
  for (std::size_t packet = 0; at < bytes.size(); ++packet) {
    const std::size_t left = bytes.size() - at;
    std::size_t chunk = random.below(4) == 0 ? 1 + random.below(3) : 1 + random.below(64);
    // Keep enough packets for the rest.
    if ((left - 1) / PACKET_LIMIT + 1 >= slots - packet - 2) chunk = PACKET_LIMIT;
    if (chunk > left) chunk = left;
    const ssize_t written = ::write(ends[1], bytes.data() + at, chunk);
    check(written == static_cast<ssize_t>(chunk), "the pipe refused a packet (harness limit)");
    at += chunk;
  }
  if (failing) {
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    writer = ends[1];
  } else {
    ::close(ends[1]);
  }
  return ends[0];
}

void check_at_end(RecordReader& reader) {
  check(!reader.in_record(), "in a record after the end");
  check(reader.peek() == END_OF_RECORD && reader.get() == END_OF_RECORD,
        "get or peek outside a record is not the record end");
}

void read_records(RecordReader& reader, const std::string& bytes, const Model& model,
                  Random& random, bool may_fail) {
  for (std::size_t i = 0;; ++i) {
    // Between records get and peek only report the record end.
    if (!reader.in_record() && random.below(8) == 0) check_at_end(reader);
    const RecordStart start = reader.begin_record();
    if (start == RecordStart::failed) {
      check(may_fail, "begin_record failed on a source that does not fail");
      // The line reached: the next one, or the last one when the look for its end was refused.
      check(reader.line() == i + 1 || reader.line() == i,
            "a refused read names another line than the one reached");
      check(i == model.records.size(), "begin_record failed with records left in the buffer");
      check(reader.begin_record() == RecordStart::failed, "a failed reader started a record again");
      return;
    }
    if (start == RecordStart::end_of_file) {
      check(i == model.records.size(), "end of file before the last record");
      check(!may_fail || model.end < bytes.size(), "end of file from a source that only fails");
      check(reader.position() == model.end, "position at the end of the file");
      check(reader.line() == i, "the line at the end of the file is not the last record's");
      check(reader.begin_record() == RecordStart::end_of_file, "end of file did not last");
      check_at_end(reader);
      return;
    }
    check(i < model.records.size(), "a record past the end of the file");
    const Record& record = model.records[i];
    check(reader.in_record(), "begin_record gave a record but in_record is false");
    check(reader.position() == record.begin, "a record begins at the wrong position");
    check(reader.line() == i + 1 && reader.column() == 1,
          "a record begins at another line or column");

    // Read the whole record, or a part of it, or nothing, with or without peeking first.
    const std::size_t action = random.below(4);
    const std::size_t limit = action <= 1   ? SIZE_MAX
                              : action == 2 ? random.below(record.length + 2)
                                            : 0;
    const bool peek_first = action == 1 || random.below(4) == 0;
    std::size_t j = 0;
    for (; j < limit; ++j) {
      const int peeked = peek_first ? reader.peek() : 0;
      const int c = reader.get();
      if (peek_first) check(peeked == c, "peek and the get after it disagree");
      if (c == READ_FAILED) {
        check(may_fail, "READ_FAILED from a source that does not fail");
        const std::size_t at = record.begin + j;
        check(at == bytes.size() || (at + 1 == bytes.size() && bytes.back() == '\r'),
              "READ_FAILED before the end of the data");
        check(!reader.in_record(), "still in a record after READ_FAILED");
        check(reader.begin_record() == RecordStart::failed, "a failed reader started a record");
        return;
      }
      if (c == END_OF_RECORD) {
        check(j == record.length, "the record ended early");
        check(!reader.in_record(), "still in a record after its end");
        check(reader.position() == record.next, "position after the line end");
        check(reader.get() == END_OF_RECORD, "get after the record end is not the record end");
        break;
      }
      check(j < record.length, "the record runs past its line end");
      check(static_cast<unsigned char>(bytes[record.begin + j]) == c,
            "a byte of the record differs");
      check(reader.column() == j + 2, "the column is not the count of bytes taken plus one");
      check(reader.consumed_since(record.begin + j) == bytes.substr(record.begin + j, 1),
            "the byte just taken is not the one behind the position");
    }
    if (j == limit && random.below(2) == 0) {
      reader.skip_record();
      check(!reader.in_record(), "still in a record after skip_record");
      check(reader.position() == record.next, "position after skip_record");
    }
    // Otherwise begin_record skips what is left.
  }
}

RecordReader reader;
std::string input_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input_path = fuzz::scratch_file("records");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int free_descriptor = fuzz::lowest_free_descriptor();
  const std::uint8_t options = size > 0 ? data[0] : 0;
  Random random{0x9E3779B9u ^ (size > 1 ? data[1] * 0x01000193u : 0u)};
  const std::size_t skipped = size < 2 ? size : 2;
  std::string bytes(reinterpret_cast<const char*>(data) + skipped, size - skipped);

  Source source = static_cast<Source>(options & 3);
  if (source == Source::late_file) {
    const std::size_t offset = random.below(64);
    const bool long_first_record = (options & 4) != 0;
    std::string filler(RecordReader::BUFFER_SIZE - offset - (long_first_record ? 0 : 1), 'x');
    if (!long_first_record) filler += '\n';
    bytes.insert(0, filler);
  }
  const Model model = cut_records(bytes);

  int descriptor = -1;
  int writer = -1;
  if (source == Source::pipe || source == Source::failing_pipe) {
    descriptor = fill_pipe(bytes, random, source == Source::failing_pipe, writer);
    if (descriptor < 0) source = Source::file;
  }
  if (descriptor < 0) {
    fuzz::write_file(input_path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    descriptor = ::open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
    check(descriptor >= 0, "cannot open the scratch file");
  }

  reader.attach(descriptor);
  check(reader.position() == 0 && !reader.in_record(), "a fresh reader is not at the start");
  read_records(reader, bytes, model, random, source == Source::failing_pipe);
  reader.detach();
  ::close(descriptor);
  if (writer >= 0) ::close(writer);
  check(fuzz::lowest_free_descriptor() == free_descriptor, "a descriptor leaked");
  return 0;
}
