#include "records/held_records.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "records/error_stream.hpp"
#include "records/text_unit.hpp"
#include "support/scratch_files.hpp"

namespace refcif {
namespace {

using test_support::Ended;
using test_support::run_to_end;
using test_support::ScratchDir;

void send(TextUnit& unit, std::string_view record) {
  send_record(unit, record.data(), record.size());
}

// The file as the system has it now, without writing what is held.
std::string on_disk(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// While it lives, no file may grow past `bytes`: the write that would is refused (its signal is
// ignored, as the program ignores it).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() { lift(); }
  bool set() const { return set_; }
  void lift() {
    if (set_) setrlimit(RLIMIT_FSIZE, &saved_);
    set_ = false;
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  bool set_ = false;
  decltype(SIG_IGN) previous_;
};

class HeldRecordsTest : public testing::Test {
 protected:
  void TearDown() override { write_held_records(); }
  ScratchDir dir_;
};

TEST_F(HeldRecordsTest, HeldUntilAWriteThatIsNotHeld) {
  TextUnit cif(25);
  TextUnit err(26);
  connect(cif, dir_.file("a.cif"), ConnectMode::write);
  connect(err, dir_.file("a.err"), ConnectMode::write);
  send(cif, "data_1\r\n");
  send(err, " Chemical formula::\r\n");
  send(cif, "_cell_length_a 1\r\n");
  EXPECT_EQ(on_disk(dir_.file("a.cif")), "");  // held, for both files
  EXPECT_EQ(on_disk(dir_.file("a.err")), "");
  testing::internal::CaptureStderr();
  write_error_line("refcif: a warning");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "refcif: a warning\n");
  // The warning came after them, so they were written before it.
  EXPECT_EQ(on_disk(dir_.file("a.cif")), "data_1\r\n_cell_length_a 1\r\n");
  EXPECT_EQ(on_disk(dir_.file("a.err")), " Chemical formula::\r\n");
  send(cif, "loop_\r\n");
  TextUnit console(-1);
  connect_console_output(console);
  testing::internal::CaptureStdout();
  send(console, "echo\r\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "echo\r\n");
  EXPECT_EQ(on_disk(dir_.file("a.cif")), "data_1\r\n_cell_length_a 1\r\nloop_\r\n");
  send(cif, "last\r\n");
  close(cif);
  EXPECT_EQ(on_disk(dir_.file("a.cif")), "data_1\r\n_cell_length_a 1\r\nloop_\r\nlast\r\n");
}

TEST_F(HeldRecordsTest, RecordsOfManyFilesKeepTheirOrderInEach) {
  // More files than are held at once: each still gets its records in order.
  TextUnit units[6] = {TextUnit(20), TextUnit(21), TextUnit(22),
                       TextUnit(23), TextUnit(24), TextUnit(25)};
  std::string expected[6];
  for (int i = 0; i < 6; ++i) connect(units[i], dir_.file(std::to_string(i)), ConnectMode::write);
  for (int round = 0; round < 3000; ++round) {
    const int i = (round * 7 + round / 5) % 6;
    const std::string record = std::to_string(round) + "\r\n";
    send(units[i], record);
    expected[i] += record;
  }
  for (int i = 0; i < 6; ++i) {
    close(units[i]);
    EXPECT_EQ(on_disk(dir_.file(std::to_string(i))), expected[i]) << i;
  }
}

TEST_F(HeldRecordsTest, FullRoomAndLongRecordsAreWrittenInOrder) {
  TextUnit cif(25);
  connect(cif, dir_.file("b.cif"), ConnectMode::write);
  std::string expected;
  for (std::size_t i = 0; i < HELD_RECORDS + 3; ++i) {
    const std::string record = std::to_string(i) + "\r\n";
    send(cif, record);
    expected += record;
  }
  const std::string longest(HELD_RECORD_MAX, 'x');
  const std::string too_long(HELD_RECORD_MAX + 1, 'y');
  for (const std::string* record : {&longest, &too_long, &longest}) {
    send(cif, *record);
    expected += *record;
  }
  for (int i = 0; i < 10; ++i) {  // more bytes than the room holds
    send(cif, longest);
    expected += longest;
  }
  close(cif);
  EXPECT_EQ(on_disk(dir_.file("b.cif")), expected);
}

TEST_F(HeldRecordsTest, RefusedWriteReportsAndDropsTheRecordsAfterIt) {
  // No file may grow past 1000 bytes: the third record goes in part, as it would have when
  // written at once, and the fourth is never written. (The captured standard error is a file
  // too, and its report is shorter.)
  FileSizeLimit limit(1000);
  ASSERT_TRUE(limit.set());
  TextUnit cif(25);
  connect(cif, dir_.file("c.cif"), ConnectMode::write);
  const std::string record(398, 'r');
  const Ended end = run_to_end([&] {
    for (int i = 0; i < 4; ++i) send(cif, record + "\r\n");
    write_held_records();
  });
  limit.lift();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, fatal_status(IoError::write_failure));
  EXPECT_NE(end.report.find("error during write, unit 25"), std::string::npos) << end.report;
  EXPECT_NE(end.report.find("File too large"), std::string::npos) << end.report;
  EXPECT_EQ(on_disk(dir_.file("c.cif")),
            (record + "\r\n" + record + "\r\n" + record).substr(0, 1000));
  EXPECT_FALSE(holds_records_of(cif));
}

TEST_F(HeldRecordsTest, RefusalOnTheWriterThreadReportsAndDropsWhatFollows) {
  // Records short enough that a room holds exactly HELD_RECORDS of them, many rooms of them, so
  // that the writer thread meets the refusal with the next room waiting: every record before the
  // refused one is in its file, in order, and none after it, of either file. Each room begins
  // with a record of the .err, which the system would still take.
  constexpr std::size_t LIMIT = 50000;
  FileSizeLimit limit(LIMIT);
  ASSERT_TRUE(limit.set());
  TextUnit cif(25);
  TextUnit err(26);
  connect(cif, dir_.file("d.cif"), ConnectMode::write);
  connect(err, dir_.file("d.err"), ConnectMode::write);
  std::string expected;
  std::string expected_err;
  std::size_t sent = 0;
  const Ended end = run_to_end([&] {
    for (; sent < 40 * HELD_RECORDS; ++sent) {
      const std::string record = std::to_string(sent) + "\r\n";
      if (sent % HELD_RECORDS == 0) {
        send(err, record);
        // Until the .cif record that crosses the limit, which is refused.
        if (expected.size() <= LIMIT) expected_err += record;
      } else {
        send(cif, record);
        expected += record;
      }
    }
    write_held_records();
  });
  limit.lift();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.status, fatal_status(IoError::write_failure));
  EXPECT_NE(end.report.find("error during write, unit 25"), std::string::npos) << end.report;
  EXPECT_LT(sent, 40 * HELD_RECORDS);  // the run ended while records were still being made
  EXPECT_EQ(on_disk(dir_.file("d.cif")), expected.substr(0, LIMIT));
  EXPECT_EQ(on_disk(dir_.file("d.err")), expected_err);
  EXPECT_FALSE(holds_records_of(cif));
}

TEST_F(HeldRecordsTest, FileOpenedOrClosedWhileRoomsAreBeingWrittenGetsItsOwnRecords) {
  // The writer thread writes to the files that were open when it started: one opened later, or
  // one that takes the number of a file closed meanwhile, still gets exactly its own records.
  TextUnit first(25);
  TextUnit second(26);
  TextUnit third(27);
  connect(first, dir_.file("1"), ConnectMode::write);
  std::string expected[3];
  const auto fill = [&](TextUnit& unit, std::string& into, int records) {
    for (int i = 0; i < records; ++i) {
      const std::string record = std::to_string(i) + "\r\n";
      send(unit, record);
      into += record;
    }
  };
  fill(first, expected[0], 3 * static_cast<int>(HELD_RECORDS));
  connect(second, dir_.file("2"), ConnectMode::write);
  fill(second, expected[1], 3 * static_cast<int>(HELD_RECORDS));
  fill(first, expected[0], 10);
  close(first);
  connect(third, dir_.file("3"), ConnectMode::write);
  fill(third, expected[2], 3 * static_cast<int>(HELD_RECORDS));
  fill(second, expected[1], 10);
  close(second);
  close(third);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(on_disk(dir_.file(std::to_string(i + 1))), expected[i]) << i;
}

TEST_F(HeldRecordsTest, PipesAndDevicesAreWrittenAtOnce) {
  TextUnit null_unit(26);
  connect(null_unit, "/dev/null", ConnectMode::write);
  send(null_unit, "x\r\n");
  EXPECT_FALSE(holds_records_of(null_unit));
}

}  // namespace
}  // namespace refcif
