#include "records/record_sink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "records/fatal_report.hpp"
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

TEST_F(RecordSinkTest, OnlyRegularFilesCollect) {
  collect_file_records(true);
  TextUnit device(27);
  connect(device, "/dev/null", ConnectMode::write);
  EXPECT_EQ(device.sink.kind, SinkKind::direct);
  TextUnit console(CONSOLE_OUTPUT_UNIT);
  connect_console_output(console);
  EXPECT_EQ(console.sink.kind, SinkKind::direct);
}

}  // namespace
}  // namespace refcif
