#include "rows/atom_line_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/fast_paths.hpp"
#include "rows/atom_row.hpp"
#include "rows/row_numbers.hpp"
#include "rows/run_byte_classes.hpp"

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
  if (scan.eight_bare_fields()) scan.number_faults = row_number_faults(line).values;
  return scan;
}

void expect_same(const AtomLineScan& got, const AtomLineScan& want, std::string_view line) {
  EXPECT_EQ(got.blank(), want.blank()) << '"' << line << '"';
  EXPECT_EQ(got.plain, want.plain) << '"' << line << '"';
  EXPECT_EQ(got.eight_bare_fields(), want.eight_bare_fields()) << '"' << line << '"';
  EXPECT_EQ(got.number_faults, want.number_faults) << '"' << line << '"';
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
      // Values that are no number, short and long, and every form of number.
      "Si1 3 a 1/2 0.0000 0.3333 1.0 0.004",
      "Si1 3 a 0.5 - -. 1.2.3 ..",
      "Si1 3 a .5 -.5 +5. 1e-3 0.5(2)",
      "Si1 3 a 0.5 0.5 0.5 . ?",
      "Si1 3 a 0.5 0.5 0.5 1 0.01-",
      std::string(60, ' ') + "Si1 3 a 1/2 0 0 1 0.01",
      "Si1 3 a 0 0 0 1 " + std::string(50, '1') + "." + std::string(20, '2') + ".",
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
  // Lines of eight fields whose values are made of the bytes of numbers, and a few others.
  const std::string number_bytes = "0123456789.+-.-eE()?/x";
  for (int round = 0; round < 20000; ++round) {
    std::string line = "Si1 3 a";
    for (int value = 0; value < 5; ++value) {
      line += random() % 4 == 0 ? "  " : " ";
      const std::size_t length = 1 + random() % (random() % 8 == 0 ? 12 : 4);
      for (std::size_t k = 0; k < length; ++k)
        line += number_bytes[random() % (random() % 3 == 0 ? number_bytes.size() : 13)];
    }
    expect_scan(line);
  }
}

// The rows a run of lines must give: one for each line from the start that is short, plain, of
// eight bare fields and without an underscore, ended within the bytes at hand, while 128 bytes
// from its start may be read.
// The forms of the byte classes this processor runs: the fallback and SSE2 everywhere on x86-64,
// AVX2 where the processor has it.
std::vector<ByteClassForm> available_forms() {
  std::vector<ByteClassForm> forms;
  for (const ByteClassForm form :
       {ByteClassForm::fallback, ByteClassForm::sse2, ByteClassForm::avx2}) {
    if (form_available(form)) forms.push_back(form);
  }
  return forms;
}

const char* form_name(ByteClassForm form) {
  switch (form) {
    case ByteClassForm::fallback: return "fallback";
    case ByteClassForm::sse2: return "sse2";
    case ByteClassForm::avx2: return "avx2";
  }
  return "?";
}

struct ExpectedRows {
  std::size_t count = 0;
  std::size_t last_start = 0;
  std::size_t end = 0;
  std::string rows;
};

// Digits, points and signs alone in the number columns, the numbers a run takes.
bool numbers_of_the_commonest_form(std::string_view line) {
  std::size_t position = 0;
  for (std::size_t value = 0; value < ATOM_ROW_VALUES; ++value) {
    const std::string_view field = next_field(line, position);
    if (is_number_value(value) && field.find_first_not_of("0123456789.+-") != field.npos)
      return false;
  }
  return true;
}

ExpectedRows expected_rows(std::string_view bytes, std::size_t readable, std::size_t capacity) {
  ExpectedRows want;
  std::size_t at = 0;
  while (want.count < capacity && readable - at >= 128) {
    const std::size_t feed = bytes.find('\n', at);
    if (feed == std::string_view::npos || feed - at >= 64) break;
    std::string_view line = bytes.substr(at, feed - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!scan_atom_line(line, 0, ByteClassForm::fallback).eight_bare_fields() ||
        row_number_faults(line).values != 0 || line.find('_') != line.npos ||
        !numbers_of_the_commonest_form(line)) {
      break;
    }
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
  for (const ByteClassForm form : available_forms()) {
    const ShortRows got =
        make_short_plain_rows(bytes.data(), size, bytes.size(), rows.data(), capacity, form);
    ASSERT_EQ(got.count, want.count) << form_name(form) << '"' << bytes.substr(0, size) << '"';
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
  for (const ByteClassForm form : available_forms()) {
    const ShortRows got =
        find_short_plain_lines(bytes.data(), size, bytes.size(), lines.data(), capacity, form);
    ASSERT_EQ(got.count, want.count) << form_name(form);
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
      // Numbers of every form, and values that are no number, in each number column.
      "Na1 4 a 1/2 0 0 1 0.01",
      "Na1 4 a 0 0 0 1 0.0-1",
      "Na1 4 a 0.5 -.5 +5. 1 .01",
      "Na1 4 a 1.2.3 0 0 1 0.01",
      "Na1 4 a 0 - 0 1 0.01",
      "Na1 4 a 0 0 -. 1 0.01",
      "Na1 4 a 0 0 0 . 0.01",
      "Na1 4 a 0 0 0 1 ..",
      "Na1 4 a 0 0 0 1 --1",
      "Na1 4 a 0 0 0 1 1e-3",
      "Na1 4 a 0 0 0 1 0.01(2)",
      "Na1 4 a 0 0 0 1 ?",
      "Na1 4 a 0 0 0 + 0.01",
      "-1 +4 a. 0 0 0 1 0.01",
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

// Values that are numbers of the commonest form, and values that are not or not of it, with the
// line at every place across the two 64-byte blocks (after a line of 15 to 100 bytes): the run
// takes the line or ends before it as the rule of each line says.
TEST(ShortPlainRows, NumbersAtEveryPlaceAgreeWithTheRule) {
  const std::vector<std::string> values = {
      "0",  "-0.25", "+.5", "5.",   ".", "12345678901", "1/2", "1.2.3", "-",  "-.", "+",
      "..", "--1",   "5-",  "1e-3", "?", "0.5(2)",      ".5.", "0..1",  "+-", ".-", "-.5"};
  const std::string good = "Na1 4 a 0 0 0 1 0.01";
  for (const std::string& value : values) {
    for (std::size_t column = 3; column < 8; ++column) {
      std::string fields[8] = {"Cl2", "4", "b", "0.5", "0.5", "0.5", "1", "0.01"};
      fields[column] = value;
      std::string line = fields[0];
      for (std::size_t f = 1; f < 8; ++f) line += (f == column ? "  " : " ") + fields[f];
      for (const std::string_view end : {"", " ", "\r"}) {
        for (std::size_t before = 15; before <= 100; ++before) {
          const std::string first = good + std::string(before - good.size() + 5, ' ');
          const std::string bytes = first.substr(0, before) + "\n" + line + std::string(end) +
                                    "\n" + good + "\n" + std::string(128, ' ');
          const std::size_t size = bytes.size() - 128;
          expect_rows(bytes, size, 4);
          expect_fields(bytes, size, 4);
        }
        const std::string alone =
            line + std::string(end) + "\n" + good + "\n" + std::string(128, ' ');
        expect_rows(alone, alone.size() - 128, 4);
      }
    }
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

void expect_same_masks(const ByteMasks& got, const ByteMasks& want, ByteClassForm form) {
  EXPECT_EQ(got.separators, want.separators) << form_name(form);
  EXPECT_EQ(got.not_plain, want.not_plain) << form_name(form);
  EXPECT_EQ(got.not_first, want.not_first) << form_name(form);
  EXPECT_EQ(got.underscores, want.underscores) << form_name(form);
  EXPECT_EQ(got.line_feeds, want.line_feeds) << form_name(form);
  EXPECT_EQ(got.digits, want.digits) << form_name(form);
  EXPECT_EQ(got.points, want.points) << form_name(form);
  EXPECT_EQ(got.signs, want.signs) << form_name(form);
}

// Every byte value at every place of a block, among plain letters and among bytes at random:
// each vector form gives the classes of the fallback, bit for bit.
TEST(AtomLineScan, EveryFormGivesTheFallbacksClasses) {
  std::mt19937 random(5);
  for (int round = 0; round < 2 * 256; ++round) {
    char block[64];
    for (char& c : block) {
      c = round < 256 ? 'x'
                      : static_cast<char>(random() % 4 == 0 ? random() % 256 : 32 + random() % 96);
    }
    for (unsigned place = 0; place < 64; place += round < 256 ? 1 : 64) {
      const char saved = block[place];
      if (round < 256) block[place] = static_cast<char>(round);
      const ByteMasks want = classify_64_bytes(block, ByteClassForm::fallback);
      for (const ByteClassForm form : available_forms())
        expect_same_masks(classify_64_bytes(block, form), want, form);
      block[place] = saved;
    }
  }
}

// The fallback's classes are the bare-value rule's, byte by byte.
TEST(AtomLineScan, FallbackClassesAreTheBareValueRule) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    char block[64];
    std::memset(block, 'x', sizeof block);
    block[0] = static_cast<char>(byte);
    const ByteMasks masks = classify_64_bytes(block, ByteClassForm::fallback);
    const std::uint8_t rule = bare_byte_class(static_cast<char>(byte));
    const bool not_first = (rule & PRINTABLE) != 0 && (rule & BARE_FIRST) == 0;
    EXPECT_EQ(masks.separators & 1, (rule & SEPARATOR) != 0 ? 1u : 0u) << byte;
    EXPECT_EQ(masks.not_plain & 1, (rule & (SEPARATOR | PRINTABLE)) == 0 ? 1u : 0u) << byte;
    // DEL goes with the underscore and the bytes no bare value begins with; no plain line holds it.
    EXPECT_EQ(masks.not_first & 1, not_first || byte == 0x7F ? 1u : 0u) << byte;
    EXPECT_EQ(masks.underscores & 1, byte == '_' || byte == 0x7F ? 1u : 0u) << byte;
    EXPECT_EQ(masks.digits & 1, byte >= '0' && byte <= '9' ? 1u : 0u) << byte;
    EXPECT_EQ(masks.points & 1, byte == '.' ? 1u : 0u) << byte;
    EXPECT_EQ(masks.signs & 1, byte == '+' || byte == '-' ? 1u : 0u) << byte;
  }
}

// The AVX2 form's two tables, read as it reads them, against the rule: a byte spoils a run line
// when it is neither a separator nor printable ASCII, or is the underscore; a byte that spoils
// nothing is bad at a field's start when no bare value may begin with it.
TEST(AtomLineScan, RunTablesAreTheBareValueRule) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned classes = RUN_CLASSES_LOW[byte & 15] & RUN_CLASSES_HIGH[byte >> 4];
    const std::uint8_t rule = bare_byte_class(static_cast<char>(byte));
    const bool spoiling = (rule & (SEPARATOR | PRINTABLE)) == 0 || byte == '_';
    EXPECT_EQ((classes & RUN_SPOILING) != 0, spoiling) << byte;
    if (!spoiling) {
      const bool not_first = (rule & PRINTABLE) != 0 && (rule & BARE_FIRST) == 0;
      EXPECT_EQ((classes & RUN_NOT_FIRST) != 0, not_first) << byte;
    }
  }
}

// The scan of whole lines, in every form, with the line's end anywhere in a block.
TEST(AtomLineScan, EveryFormScansLinesAlike) {
  std::mt19937 random(11);
  const std::string pieces[] = {"Si1",      "3",  "a", "0.4697", " ", "\t",  "_x", "loop_",
                                "'q",       ";",  "[", "{",      "]", "#",   "$",  "\x7F",
                                "\xC3\xA9", "  ", "-", ".",      "+", "1/2", "e",  "(3)"};
  for (int round = 0; round < 5000; ++round) {
    std::string line;
    const std::size_t count = random() % 24;
    for (std::size_t k = 0; k < count; ++k) {
      line += pieces[random() % std::size(pieces)];
      if (random() % 2 == 0) line += ' ';
    }
    const std::string padded = std::string(64, 'z') + line;
    const std::string_view text = std::string_view(padded).substr(64);
    for (const std::size_t before : {std::size_t{0}, std::size_t{64}}) {
      const AtomLineScan want = scan_atom_line(text, before, ByteClassForm::fallback);
      for (const ByteClassForm form : available_forms()) {
        const AtomLineScan got = scan_atom_line(text, before, form);
        EXPECT_EQ(got.field_count, want.field_count) << form_name(form) << line;
        EXPECT_EQ(got.plain, want.plain) << form_name(form) << line;
        EXPECT_EQ(got.fields_bare, want.fields_bare) << form_name(form) << line;
        EXPECT_EQ(got.number_faults, want.number_faults) << form_name(form) << line;
      }
    }
  }
}

// The switch to the plain paths takes every entry point to the fallback.
TEST(AtomLineScan, PlainPathsChooseTheFallback) {
  const Paths saved = chosen_paths;
  chosen_paths = Paths::plain;
  EXPECT_EQ(byte_class_form(), ByteClassForm::fallback);
  chosen_paths = Paths::fast;
  EXPECT_EQ(byte_class_form(), form_available(ByteClassForm::avx2)   ? ByteClassForm::avx2
                               : form_available(ByteClassForm::sse2) ? ByteClassForm::sse2
                                                                     : ByteClassForm::fallback);
  chosen_paths = saved;
}

}  // namespace
}  // namespace refcif
