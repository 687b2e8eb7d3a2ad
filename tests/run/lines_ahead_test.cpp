#include "run/lines_ahead.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace refcif {
namespace {

std::vector<std::string> rest_of(RecordReader& reader) {
  std::vector<std::string> records;
  while (reader.begin_record() == RecordStart::record) {
    std::string record;
    for (int c; (c = reader.get()) >= 0;) record += static_cast<char>(c);
    records.push_back(record);
  }
  return records;
}

// From a socket, whose bytes cannot be read again, at every place around the refill of the
// reader's buffer: the lines looked at are those that follow, and the reading after the look is
// the reading without it.
TEST(LinesAhead, LooksAndGivesBackFromAPipeAcrossTheBuffersRefill) {
  std::string bytes;
  std::vector<std::string> lines;
  while (bytes.size() < RecordReader::BUFFER_SIZE + 8000) {
    lines.push_back("line " + std::to_string(lines.size()) +
                    std::string(lines.size() % 300 == 7 ? 2000 : lines.size() % 90, 'x'));
    bytes += lines.back() + "\n";
  }
  std::size_t first_near_the_end = 0;
  for (std::size_t offset = 0; offset < RecordReader::BUFFER_SIZE - 4000;
       offset += lines[first_near_the_end++].size() + 1) {
  }
  for (std::size_t before = first_near_the_end; before < first_near_the_end + 60; ++before) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    for (std::size_t written = 0; written < bytes.size();) {
      const ssize_t n = write(ends[1], bytes.data() + written, bytes.size() - written);
      ASSERT_GT(n, 0);
      written += static_cast<std::size_t>(n);
    }
    shutdown(ends[1], SHUT_WR);
    RecordReader reader;
    reader.attach(ends[0]);
    for (std::size_t k = 0; k <= before; ++k) ASSERT_EQ(reader.begin_record(), RecordStart::record);
    LineAhead ahead[4];
    const std::size_t count = look_ahead(reader, ahead);
    ASSERT_GE(count, 1u) << before;
    for (std::size_t k = 0; k < count; ++k) {
      const std::string& line = lines[before + 1 + k];
      EXPECT_EQ(ahead[k].view(), std::string_view(line).substr(0, LINE_AHEAD_KEPT));
      EXPECT_EQ(ahead[k].whole, line.size() <= LINE_AHEAD_KEPT);
    }
    EXPECT_EQ(rest_of(reader), std::vector<std::string>(lines.begin() + before + 1, lines.end()))
        << before;
    reader.detach();
    close(ends[0]);
    close(ends[1]);
  }
}

}  // namespace
}  // namespace refcif
