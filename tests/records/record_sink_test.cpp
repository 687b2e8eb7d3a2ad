#include "records/record_sink.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "records/fatal_report.hpp"
#include "records/formatted_input.hpp"
#include "records/record_room.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

using test_support::read_file;
using test_support::run_to_end;

void send(TextUnit& unit, std::string_view record) {
  send_record(unit, record.data(), record.size());
}

// Collecting is a process-wide switch: each test sets it and leaves it off.
class RecordSinkTest : public testing::Test {
 protected:
  void TearDown() override { collect_file_records(false); }
  test_support::ScratchDir scratch_;
};

TEST_F(RecordSinkTest, EachRecordIsInTheFileOnceSent) {
  TextUnit unit(27);
  connect(unit, scratch_.file("out"), ConnectMode::write);
  std::string sent;
  for (const std::string_view record : {"a\r\n", "bb\r\n", "ccc\r\n"}) {
    send(unit, record);
    sent += record;
    EXPECT_EQ(read_file(scratch_.file("out")), sent);
  }
}

TEST_F(RecordSinkTest, CollectedRecordsComeAsSentAtTheirWrite) {
  collect_file_records(true);
  TextUnit unit(27);
  connect(unit, scratch_.file("out"), ConnectMode::write);
  ASSERT_EQ(unit.sink.kind, SinkKind::collected);
  // Records of every length: across the end of the room, and one longer than the room.
  std::string sent;
  const std::size_t lengths[] = {3, COLLECTED_BYTES - 4, 7, COLLECTED_BYTES + 5, 2, 100};
  char fill = 'a';
  for (const std::size_t length : lengths) {
    std::string record(length - 2, fill++);
    record += "\r\n";
    send(unit, record);
    sent += record;
  }
  EXPECT_LT(read_file(scratch_.file("out")).size(), sent.size()) << "nothing was collected";
  write_collected_records_or_report();
  EXPECT_EQ(read_file(scratch_.file("out")), sent);
  // Rows made in the room itself go the same way.
  char* room = nullptr;
  const std::size_t rows = rows_room(unit, 4, 3, room);
  ASSERT_EQ(rows, 3u);
  std::memcpy(room, "r1\r\nr2\r\nr3\r\n", 12);
  rows_written(unit, 3, 4);
  close(unit);
  EXPECT_EQ(read_file(scratch_.file("out")), sent + "r1\r\nr2\r\nr3\r\n");
}

// The room handed out for records made in place ends at the collected bytes' last byte: rows as
// many as still fit, a record that just fits without a write first, and none for a record longer
// than all of it, which is then sent as it stands.
TEST_F(RecordSinkTest, RoomEndsAtTheLastCollectedByte) {
  collect_file_records(true);
  TextUnit unit(27);
  connect(unit, scratch_.file("out"), ConnectMode::write);
  EXPECT_EQ(record_room(unit, COLLECTED_BYTES + 1), nullptr);
  constexpr std::size_t ROW = 82;
  constexpr std::size_t ROWS = 64;
  const std::size_t lefts[] = {0,
                               1,
                               ROW - 1,
                               ROW,
                               ROW + 1,
                               2 * ROW,
                               ROW * ROWS - 1,
                               ROW * ROWS,
                               ROW * ROWS + 1,
                               COLLECTED_BYTES};
  std::size_t sent = 0;
  for (const std::size_t left : lefts) {
    write_collected_records_or_report();
    const std::string filler(COLLECTED_BYTES - left, 'f');
    send(unit, filler);
    sent += filler.size();
    const std::size_t written_before = read_file(scratch_.file("out")).size();
    char* room = nullptr;
    const std::size_t rows = rows_room(unit, ROW, ROWS, room);
    // Too little left for one row: what was collected is written, and the room is all free.
    EXPECT_EQ(rows, left < ROW ? ROWS : std::min(ROWS, left / ROW)) << left << " bytes left";
    EXPECT_EQ(read_file(scratch_.file("out")).size() > written_before, left < ROW) << left;
    std::memset(room, 'r', rows * ROW);
    rows_written(unit, rows, ROW);
    sent += rows * ROW;
    if (left >= ROW) {
      // Up to the last byte: a record as long as what is left has its room where it stands.
      const std::size_t rest = left - rows * ROW;
      const std::size_t written = read_file(scratch_.file("out")).size();
      if (rest > 0) {
        char* const last = record_room(unit, rest);
        ASSERT_NE(last, nullptr);
        std::memset(last, 'l', rest);
        record_written(unit, rest);
        sent += rest;
      }
      EXPECT_EQ(read_file(scratch_.file("out")).size(), written) << left << ": written early";
    }
  }
  close(unit);
  EXPECT_EQ(read_file(scratch_.file("out")).size(), sent);
}

TEST_F(RecordSinkTest, AReportFindsTheCollectedRecordsInTheirFiles) {
  collect_file_records(true);
  TextUnit cif(27);
  TextUnit err(26);
  connect(cif, scratch_.file("x.cif"), ConnectMode::write);
  connect(err, scratch_.file("x.err"), ConnectMode::write);
  send(cif, "data_new1\r\n");
  send(err, "echo\r\n");
  TextUnit input(25, "", "x.ref");
  const test_support::Ended ended =
      run_to_end([&] { fatal_report(IoError::input_conversion, input); });
  ASSERT_TRUE(ended.ended);
  // Read before the units are closed, which would write them anyway.
  EXPECT_EQ(read_file(scratch_.file("x.cif")), "data_new1\r\n");
  EXPECT_EQ(read_file(scratch_.file("x.err")), "echo\r\n");
}

// A group of records goes out as its records, one write each, where nothing collects: a pipe in
// packet mode gives back each write as one read.
TEST_F(RecordSinkTest, AGroupOfRecordsIsOneWriteEachWithoutCollecting) {
  int packets[2];
  ASSERT_EQ(pipe2(packets, O_DIRECT | O_NONBLOCK), 0);
  TextUnit unit(27);
  connect(unit, "/proc/self/fd/" + std::to_string(packets[1]), ConnectMode::write);
  ASSERT_EQ(fcntl(static_cast<int>(unit.handle), F_SETFL, O_DIRECT), 0);
  send_records(unit, "a\r\nbb\r\nccc\r\n");
  std::vector<std::string> writes;
  char bytes[64];
  for (ssize_t got; (got = read(packets[0], bytes, sizeof bytes)) > 0;)
    writes.emplace_back(bytes, static_cast<std::size_t>(got));
  EXPECT_EQ(writes, (std::vector<std::string>{"a\r\n", "bb\r\n", "ccc\r\n"}));
  close(unit);
  ::close(packets[0]);
  ::close(packets[1]);

  // Collected, the group is in the file once written, as sent.
  collect_file_records(true);
  TextUnit file(27);
  connect(file, scratch_.file("out"), ConnectMode::write);
  send_records(file, "a\r\nbb\r\n");
  EXPECT_EQ(read_file(scratch_.file("out")), "");
  close(file);
  EXPECT_EQ(read_file(scratch_.file("out")), "a\r\nbb\r\n");
}

TEST_F(RecordSinkTest, OnlyRegularFilesCollect) {
  collect_file_records(true);
  TextUnit device(27);
  connect(device, "/dev/null", ConnectMode::write);
  EXPECT_EQ(device.sink.kind, SinkKind::direct);
}

// The process's standard output and error on other files for the length of a test; put back
// before any check, which gtest would write to the standard output.
class StandardStreamsOn {
 public:
  StandardStreamsOn(int out, int err) : saved_out_(dup(1)), saved_err_(dup(2)) {
    dup2(out, 1);
    dup2(err, 2);
  }
  ~StandardStreamsOn() { put_back(); }
  void put_back() {
    if (saved_out_ < 0) return;
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close_fd(saved_out_);
    close_fd(saved_err_);
    saved_out_ = saved_err_ = -1;
  }
  static void close_fd(int fd) { ::close(fd); }

 private:
  int saved_out_;
  int saved_err_;
};

int open_file(const std::string& path, int flags = 0) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | flags, 0644);
}

void send_error(std::string_view bytes) { send_error_bytes(bytes.data(), bytes.size()); }

TEST_F(RecordSinkTest, StandardStreamsCollectUntilCollectingEnds) {
  const int out = open_file(scratch_.file("out"));
  const int err = open_file(scratch_.file("err"));
  std::string before_end[2];
  {
    StandardStreamsOn streams(out, err);
    collect_file_records(true);
    TextUnit console(CONSOLE_OUTPUT_UNIT);
    connect_console_output(console);
    send(console, "echo\r\n");
    send_error("warning\n");
    before_end[0] = read_file(scratch_.file("out"));
    before_end[1] = read_file(scratch_.file("err"));
    collect_file_records(false);
    // Without -B each is written at once.
    send(console, "now\r\n");
    send_error("now\n");
  }
  EXPECT_EQ(before_end[0], "");
  EXPECT_EQ(before_end[1], "");
  EXPECT_EQ(read_file(scratch_.file("out")), "echo\r\nnow\r\n");
  EXPECT_EQ(read_file(scratch_.file("err")), "warning\nnow\n");
  ::close(out);
  ::close(err);
}

// Standard output and error on one file, opened once and handed on (`>log 2>&1`), opened twice
// (`>log 2>log`) or twice for appending: the file gets the bytes that writing each record at
// once gives, whether collected (one collection for both) or, for two opens each with its own
// position, written at once.
TEST_F(RecordSinkTest, StandardStreamsOnOneFileGetTheBytesOfTheDefaultMode) {
  enum class Opened { once, twice, twice_appending };
  const struct {
    Opened opened;
    bool collected;
  } cases[] = {{Opened::once, true}, {Opened::twice, false}, {Opened::twice_appending, true}};
  for (const auto& c : cases) {
    std::string got[2];
    std::string midway;
    for (const bool buffered : {false, true}) {
      const std::string path = scratch_.file("log" + std::to_string(static_cast<int>(c.opened)) +
                                             std::to_string(buffered));
      const int flags = c.opened == Opened::twice_appending ? O_APPEND : 0;
      const int out = open_file(path, flags);
      const int err = c.opened == Opened::once ? dup(out) : open_file(path, flags);
      {
        StandardStreamsOn streams(out, err);
        collect_file_records(buffered);
        TextUnit console(CONSOLE_OUTPUT_UNIT);
        connect_console_output(console);
        send(console, "first\r\n");
        send_error("second\n");
        send(console, "third\r\n");
        if (buffered) midway = read_file(path);
        collect_file_records(false);
      }
      got[buffered] = read_file(path);
      ::close(out);
      ::close(err);
    }
    const int opened = static_cast<int>(c.opened);
    EXPECT_EQ(got[1], got[0]) << "opened " << opened;
    EXPECT_EQ(midway.empty(), c.collected) << "opened " << opened;
  }
}

TEST_F(RecordSinkTest, ATerminalIsNeverCollected) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios settings;
  tcgetattr(terminal, &settings);
  cfmakeraw(&settings);
  tcsetattr(terminal, TCSANOW, &settings);
  const int err = open_file(scratch_.file("err"));
  std::string shown;
  {
    StandardStreamsOn streams(terminal, err);
    collect_file_records(true);
    TextUnit console(CONSOLE_OUTPUT_UNIT);
    connect_console_output(console);
    send(console, "prompt");
    // Waits for the prompt to show; the deadline only ends a run where it never does.
    pollfd shows{master, POLLIN, 0};
    char bytes[16];
    if (poll(&shows, 1, 10000) == 1) {
      const ssize_t got = read(master, bytes, sizeof bytes);
      if (got > 0) shown.assign(bytes, static_cast<std::size_t>(got));
    }
    collect_file_records(false);
  }
  EXPECT_EQ(shown, "prompt");
  ::close(terminal);
  ::close(master);
  ::close(err);
}

TEST_F(RecordSinkTest, APromptIsWrittenBeforeTheConsoleIsRead) {
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  ASSERT_EQ(write(answer[1], "x\n", 2), 2);
  ::close(answer[1]);
  const int out = open_file(scratch_.file("out"));
  const int saved_in = dup(0);
  dup2(answer[0], 0);
  std::string shown;
  {
    StandardStreamsOn streams(out, out);
    collect_file_records(true);
    TextUnit console(CONSOLE_OUTPUT_UNIT);
    connect_console_output(console);
    TextUnit input(CONSOLE_INPUT_UNIT);
    connect_console_input(input);
    send(console, " Enter name :");
    FixedText<20> name;
    read_line(input, name, OnFailure::return_status);
    shown = read_file(scratch_.file("out"));
    collect_file_records(false);
  }
  dup2(saved_in, 0);
  ::close(saved_in);
  ::close(answer[0]);
  ::close(out);
  EXPECT_EQ(shown, " Enter name :");
}

TEST_F(RecordSinkTest, AReportFindsTheCollectedStandardStreamsWritten) {
  const int out = open_file(scratch_.file("out"));
  const int err = open_file(scratch_.file("err"));
  std::string at_report[2];
  {
    StandardStreamsOn streams(out, err);
    collect_file_records(true);
    TextUnit console(CONSOLE_OUTPUT_UNIT);
    connect_console_output(console);
    send(console, "echo\r\n");
    send_error("warning\n");
    TextUnit input(25, "", "x.ref");
    try {
      fatal_report(IoError::input_conversion, input);
    } catch (const RunEnd&) {
    }
    at_report[0] = read_file(scratch_.file("out"));
    at_report[1] = read_file(scratch_.file("err"));
    collect_file_records(false);
  }
  EXPECT_EQ(at_report[0], "echo\r\n");
  EXPECT_EQ(at_report[1], "warning\n");
  EXPECT_EQ(read_file(scratch_.file("err")),
            "warning\nrefcif: severe (64): input conversion error, unit 25, file x.ref\n");
  ::close(out);
  ::close(err);
}

// A named file that is also the standard output (FORT27=/dev/stdout) is a second open of it:
// neither collects, and each record goes to the file as it is made.
TEST_F(RecordSinkTest, ANamedFileOnAStandardStreamCollectsNowhere) {
  const std::string path = scratch_.file("log");
  const int out = open_file(path, O_APPEND);
  const int err = open_file(scratch_.file("err"));
  std::string midway;
  SinkKind kind;
  {
    StandardStreamsOn streams(out, err);
    collect_file_records(true);
    TextUnit console(CONSOLE_OUTPUT_UNIT);
    connect_console_output(console);
    send(console, "before\r\n");
    TextUnit named(27);
    connect(named, path, ConnectMode::write);
    kind = named.sink.kind;
    send(console, "echo\r\n");
    midway = read_file(path);
    close(named);
    collect_file_records(false);
  }
  EXPECT_EQ(kind, SinkKind::direct);
  EXPECT_EQ(midway, "before\r\necho\r\n");
  ::close(out);
  ::close(err);
}

}  // namespace
}  // namespace refcif
