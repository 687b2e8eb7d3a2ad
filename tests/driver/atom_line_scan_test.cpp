#include "driver/atom_line_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/atom_row.hpp"

namespace refcif {
namespace {

// What the scan must find, worked out field by field with the row writer's own rules.
AtomLineScan expected_scan(std::string_view line) {
  AtomLineScan scan;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) scan.plain = false;
  }
  std::size_t position = 0;
  for (std::string_view field; !(field = next_field(line, position)).empty();) {
    if (++scan.field_count <= ATOM_ROW_VALUES && !can_stand_bare(field)) scan.fields_bare = false;
  }
  return scan;
}

void expect_same(const AtomLineScan& got, const AtomLineScan& want, std::string_view line) {
  EXPECT_EQ(got.blank(), want.blank()) << '"' << line << '"';
  EXPECT_EQ(got.plain, want.plain) << '"' << line << '"';
  EXPECT_EQ(got.eight_bare_fields(), want.eight_bare_fields()) << '"' << line << '"';
  if (want.field_count <= ATOM_ROW_VALUES) {
    EXPECT_EQ(got.field_count, want.field_count) << '"' << line << '"';
  }
}

// The line placed in a buffer with `before` bytes of other text in front of it, so that the
// scan reads its end both from the buffer and from a copy.
void expect_scan(std::string_view line) {
  const AtomLineScan want = expected_scan(line);
  for (const std::size_t before :
       {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{200}}) {
    std::string buffer(before, 'x');
    buffer += line;
    expect_same(scan_atom_line(std::string_view(buffer).substr(before), before), want, line);
  }
}

TEST(AtomLineScan, AgreesWithTheFieldRules) {
  const std::string eight = "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004";
  const std::string tabs = "Si1\t3\ta\t0.4697\t0.0000\t0.3333\t1.0\t0.004";
  const std::vector<std::string> lines = {
      "",
      "   \t  \t ",
      eight,
      "   " + eight + std::string(120, ' '),
      tabs,
      "Si1 3 a 0.4697 0.0000 0.3333 1.0",           // seven
      eight + " 0.1",                               // nine
      "'Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004",    // quote first
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 #0.004",    // comment first
      "Si1 3 _a 0.4697 0.0000 0.3333 1.0 0.004",    // tag first
      "Si1 3 a [0.4697 0.0000 0.3333 1.0 0.004",    // bracket
      "Si1 3 a 0.4697 ]0.0000 0.3333 1.0 0.004",    // closing bracket
      "Si1 3 a 0.4697 0.0000 {0.3333 1.0 0.004",    // brace
      "Si1 3 a 0.4697 0.0000 0.3333 $1.0 0.004",    // frame code
      "Si1 3 a 0.4697 0.0000 0.3333 \"1.0 0.004",   // double quote
      "Si1 3 a 0.4697 0.0000 0.3333 ;1.0 0.004",    // semicolon
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 }0.004",    // a closing brace may stand bare
      "Si_1 3 a 0.4697 0.0000 0.3333 1.0 0.004",    // underscore inside: bare
      "data_1 3 a 0.4697 0.0000 0.3333 1.0 0.004",  // reserved words, any case
      "Si1 3 a 0.4697 LOOP_ 0.3333 1.0 0.004",
      "Si1 3 a 0.4697 0.0 Global_x 1.0 0.004",
      "Si1 3 a 0.4697 0.0 0.3 save_ stop_1",
      "Si1 3 data 0.4697 0.0 0.3 1.0 st_p",          // not reserved
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004\x7F",  // DEL
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004\r",    // a stray CR
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004\x01",  // control character
      "Si1 3 a 0.4697 0.0000 \xC3\xA9 1.0 0.004",    // UTF-8
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 \x80",       // 0x80, the lowest byte past ASCII
      std::string(63, ' ') + "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004",  // fields across 64
      std::string(64, ' ') + "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004",
      std::string(200, 'x') + " 3 a 0.4697 0.0000 0.3333 1.0 0.004",  // a long first field
      "Si1" + std::string(61, ' ') + "3 a 0.4697 0.0000 0.3333 1.0 0.004",
  };
  for (const std::string& line : lines) expect_scan(line);
}

TEST(AtomLineScan, RandomLinesAgreeWithTheFieldRules) {
  // Short lines of bytes that matter to the scan, at random.
  const std::string alphabet = " \t\r\x01\x7F\x80\xFF#'\";_$[]{}dDlsgGaAtTo0.-";
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 150, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    expect_scan(line);
  }
}

// The rows a run of lines must give: one for each line from the start that is short, plain, of
// eight bare fields and without an underscore, ended within the bytes at hand, while 128 bytes
// from its start may be read.
struct ExpectedRows {
  std::size_t count = 0;
  std::size_t last_start = 0;
  std::size_t end = 0;
  std::string rows;
};

ExpectedRows expected_rows(std::string_view bytes, std::size_t readable, std::size_t capacity) {
  ExpectedRows want;
  std::size_t at = 0;
  while (want.count < capacity && readable - at >= 128) {
    const std::size_t feed = bytes.find('\n', at);
    if (feed == std::string_view::npos || feed - at >= 64) break;
    std::string_view line = bytes.substr(at, feed - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!scan_atom_line(line).eight_bare_fields() || line.find('_') != line.npos) break;
    want.rows += std::string(line) + std::string(80 - line.size(), ' ') + "\r\n";
    ++want.count;
    want.last_start = at;
    want.end = at = feed + 1;
  }
  return want;
}

void expect_rows(const std::string& bytes, std::size_t size, std::size_t capacity) {
  const ExpectedRows want =
      expected_rows(std::string_view(bytes).substr(0, size), bytes.size(), capacity);
  std::vector<char> rows(capacity * SHORT_ROW_SIZE);
  for (const bool wide : {false, true}) {
    const ShortRows got = (wide ? make_short_plain_rows_avx2 : make_short_plain_rows)(
        bytes.data(), size, bytes.size(), rows.data(), capacity);
    ASSERT_EQ(got.count, want.count) << wide << '"' << bytes.substr(0, size) << '"';
    if (got.count == 0) continue;
    EXPECT_EQ(got.last_start, want.last_start);
    EXPECT_EQ(got.end, want.end);
    EXPECT_EQ(std::string(rows.data(), got.count * SHORT_ROW_SIZE), want.rows);
  }
}

// The same runs split into fields: where each of the first six fields begins and ends, and
// where the eighth ends, as the field rules find them.
void expect_fields(const std::string& bytes, std::size_t size, std::size_t capacity) {
  const ExpectedRows want =
      expected_rows(std::string_view(bytes).substr(0, size), bytes.size(), capacity);
  std::vector<ShortLineFields> lines(capacity);
  for (const bool wide : {false, true}) {
    const ShortRows got = (wide ? find_short_plain_lines_avx2 : find_short_plain_lines)(
        bytes.data(), size, bytes.size(), lines.data(), capacity);
    ASSERT_EQ(got.count, want.count) << wide;
    if (got.count == 0) continue;
    EXPECT_EQ(got.last_start, want.last_start);
    EXPECT_EQ(got.end, want.end);
    for (std::size_t k = 0; k < got.count; ++k) {
      const ShortLineFields& line = lines[k];
      std::string_view text =
          std::string_view(bytes).substr(line.start, bytes.find('\n', line.start) - line.start);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      std::size_t position = 0;
      for (std::size_t f = 0; f < ATOM_ROW_VALUES; ++f) {
        const std::string_view field = next_field(text, position);
        const auto first = static_cast<std::size_t>(field.data() - text.data());
        if (f < 6) {
          EXPECT_EQ(line.field_start[f], first) << text;
          EXPECT_EQ(line.field_end[f], first + field.size()) << text;
        } else if (f == ATOM_ROW_VALUES - 1) {
          EXPECT_EQ(line.kept, first + field.size()) << text;
        }
      }
    }
  }
}

TEST(ShortPlainRows, RunsOfLinesAgreeWithTheScanOfEachLine) {
  // Lines of every kind at random, each run ending at the first that the copy leaves to the scan
  // of its own, or where the bytes at hand or those that may be read end.
  const std::vector<std::string> lines = {
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004",
      "O1 6 c 0.4135 0.2669 0.1191 1 0.0100",
      "Na1\t4\ta\t0\t0\t0\t1\t0.01",
      "  Ca1 4 e 0 0.5 0.25 1 0.01   ",
      "Fe1 8 a 0 0 0 1 0.01\r",
      "Fe2 8 a 0 0 0 1 0.01 \r",
      "Fe2 8 a 0 0 0 1 \r",
      "",
      "    ",
      "Si_1 3 a 0.4697 0.0000 0.3333 1.0 0.004",
      "Si1 3 a 0.4697 0.0000 0.3333 1.0",
      "Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004 9",
      "'Si1 3 a 0.4697 0.0000 0.3333 1.0 0.004",
      "Si1 3 a 0.4697 ]0.0 0.3333 1.0 0.004",
      "Si1 3 a 0.4697 {0.0 0.3333 1.0 #0.004",
      "Si1 3 a 0.4697 0.0 }0.3333 1.0 0.004",
      "Si1 3 a 0.4697 0.0 0.3333 1.0 0.004\x7F",
      "Si1 3 a 0.4697 0.0 \xC3\xA9 1.0 0.004",
      "Si1 3 a 0.4697 0.0 0.3\r3 1.0 0.004",
      "Al1 4 f 0.3333 0.6667 0.0123456789012345 1.0 0.0051",               // 51 bytes
      "Al1 4 f 0.3333 0.6667 0.012345678901234567890123456 1.00 0.0051",   // 63 bytes
      "Al1 4 f 0.3333 0.6667 0.0123456789012345678901234567 1.00 0.0051",  // 64 bytes
      // 40 bytes and trailing blanks up to 62, 64 and 65 bytes with the line end.
      "Al1 4 f 0.3333 0.6667 0.0123 1.00 0.0051" + std::string(22, ' '),
      "Al1 4 f 0.3333 0.6667 0.0123 1.00 0.0051" + std::string(23, ' '),
      "Al1 4 f 0.3333 0.6667 0.0123 1.00 0.0051" + std::string(24, ' '),
      std::string(70, 'x') + " 3 a 0 0 0 1 0",
      "\x1A",
  };
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t count = 1 + random() % 12;
    for (std::size_t k = 0; k < count; ++k) {
      // Mostly the common line, so that runs grow long.
      const std::size_t pick = random() % 3 == 0 ? random() % lines.size() : random() % 5;
      bytes += lines[pick];
      bytes += '\n';
    }
    const std::size_t size = bytes.size() - random() % 3;  // a last line cut short
    bytes += std::string(random() % 2 == 0 ? 128 : random() % 200, random() % 2 ? '\n' : ' ');
    const std::size_t capacity = 1 + random() % 16;
    expect_rows(bytes, size, capacity);
    expect_fields(bytes, size, capacity);
  }
}

// A line of 64 bytes with its line end, of trailing blanks, after lines that put it across the
// two 64-byte blocks: it is left to the scan of its own, and the run ends before it.
TEST(ShortPlainRows, ALineOf64BytesEndsTheRun) {
  const std::string line = "Al1 4 f 0.3333 0.6667 0.0123 1.00 0.0051";
  for (const std::size_t blanks : {22, 23, 24}) {
    const std::string bytes = line + "\n" + line + std::string(22, ' ') + "\n" + line +
                              std::string(blanks, ' ') + "\n" + line + "\n" + std::string(128, ' ');
    for (const std::size_t capacity : {3, 4, 16}) {
      expect_rows(bytes, bytes.size() - 128, capacity);
      expect_fields(bytes, bytes.size() - 128, capacity);
    }
  }
}

TEST(AtomLineScan, VectorAndByteByByteClassesAgree) {
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    char block[64];
    for (char& c : block)
      c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 32 + random() % 96);
    const ByteMasks bytes = classify_64_bytes_one_by_one(block);
    for (const ByteMasks& vector : {classify_64_bytes(block), classify_64_bytes_avx2(block)}) {
      ASSERT_EQ(vector.separators, bytes.separators);
      ASSERT_EQ(vector.not_plain, bytes.not_plain);
      ASSERT_EQ(vector.not_first, bytes.not_first);
      ASSERT_EQ(vector.underscores, bytes.underscores);
      ASSERT_EQ(vector.line_feeds, bytes.line_feeds);
    }
  }
}

}  // namespace
}  // namespace refcif
