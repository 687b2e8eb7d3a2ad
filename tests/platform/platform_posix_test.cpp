// The interrupt handler's own writes: what was collected, then the note that ends the output,
// where its whole items end, and the console's line with the same count. Each case runs in a child
// process (a death test) that the signal ends; the file is read here afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace refcif::platform {
namespace {

constexpr std::string_view WRITTEN = "data_a\r\n_x 1\r\n";  // in the file before the signal
constexpr std::string_view COLLECTED = "_y 2\r\n_z 3\r\n";  // collected, not yet written
constexpr EndingNoteText TEXT{"# ended: interrupted (",
                              "), after ",
                              " complete block\r\n",
                              " complete blocks\r\n",
                              "x.cif: ended after ",
                              " block\n",
                              " blocks\n"};

// The console's line as a death test's pattern for the whole standard error.
std::string console_line(std::uint64_t count) {
  return "^x\\.cif: ended after " + std::to_string(count) + (count == 1 ? " block" : " blocks") +
         "\n$";
}

std::string note(std::string_view signal, std::string_view count = "1 complete block") {
  return "# ended: interrupted (" + std::string(signal) + "), after " + std::string(count) + "\r\n";
}

std::string scratch_file() {
  char name[] = "/tmp/refcif_platform_posix_test_XXXXXX";
  const int descriptor = mkstemp(name);
  EXPECT_GE(descriptor, 0);
  close(descriptor);
  return name;
}

std::string read_whole(const std::string& path) {
  std::string bytes;
  const int descriptor = open(path.c_str(), O_RDONLY);
  char buffer[4096];
  for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  close(descriptor);
  return bytes;
}

struct Case {
  const char* what;
  std::uint64_t count;        // complete blocks
  std::uint64_t sent_beyond;  // bytes counted as sent past WRITTEN and COLLECTED
  std::uint64_t item_start;   // NO_ITEM, or where an item began
  std::string expected;
};

// In the child: WRITTEN in the file, COLLECTED watched, the note set, then the signal.
[[noreturn]] void interrupted(const std::string& path, const Case& c, int signal_number) {
  const Opened opened = open_for_writing(path);
  write_all(opened.handle, WRITTEN.data(), WRITTEN.size());
  static char room[64];
  static CollectedBytes collected;
  collected.handle = opened.handle;
  collected.bytes = room;
  COLLECTED.copy(room, COLLECTED.size());
  collected.count.store(COLLECTED.size());
  watch_collected(&collected);
  static WrittenExtent extent;
  extent.sent.store(WRITTEN.size() + COLLECTED.size() + c.sent_beyond);
  extent.item_start.store(c.item_start);
  set_ending_note(opened.handle, &extent, TEXT);
  set_ending_note_count(c.count);
  raise(signal_number);
  _exit(0);  // not reached: the signal ends the process
}

TEST(PlatformPosixDeathTest, TheNoteFollowsTheWholeItemsOfWhatWasWrittenAndCollected) {
  const std::string written(WRITTEN);
  const std::string whole = written + std::string(COLLECTED);
  const Case cases[] = {
      {"between items", 1, 0, NO_ITEM, whole + note("SIGTERM")},
      {"a record counted, not yet written", 1, 9, NO_ITEM, whole + note("SIGTERM")},
      {"an item begun among the collected bytes", 1, 0, written.size() + 6,
       written + "_y 2\r\n" + note("SIGTERM")},
      {"an item begun in what was written already", 1, 0, 8, "data_a\r\n" + note("SIGTERM")},
      {"an item begun past what is in the file", 1, 30, whole.size() + 20, whole + note("SIGTERM")},
      {"no block complete yet", 0, 0, NO_ITEM, whole + note("SIGTERM", "0 complete blocks")},
      {"a count of many digits", 1234567, 0, NO_ITEM,
       whole + note("SIGTERM", "1234567 complete blocks")},
  };

  for (const Case& c : cases) {
    const std::string path = scratch_file();
    EXPECT_EXIT(interrupted(path, c, SIGTERM), testing::KilledBySignal(SIGTERM),
                console_line(c.count))
        << c.what;
    EXPECT_EQ(read_whole(path), c.expected) << c.what;
    unlink(path.c_str());
  }
}

TEST(PlatformPosixDeathTest, EachEndingSignalIsNamed) {
  for (const auto& [number, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    const std::string path = scratch_file();
    EXPECT_EXIT(interrupted(path, {"", 1, 0, NO_ITEM, {}}, number), testing::KilledBySignal(number),
                console_line(1));
    EXPECT_EQ(read_whole(path), std::string(WRITTEN) + std::string(COLLECTED) + note(name));
    unlink(path.c_str());
  }
}

// A pipe cannot be cut back: the note goes there only between items.
TEST(PlatformPosix, ThePlaceOfANoteInAPipeIsWhereItStandsOrNone) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  WrittenExtent extent;
  extent.sent.store(20);
  EXPECT_TRUE(place_after_whole_items(ends[1], extent));
  extent.item_start.store(12);
  EXPECT_FALSE(place_after_whole_items(ends[1], extent));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace refcif::platform
