#include "records/number_list_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "common/fast_paths.hpp"
#include "support/line_ends.hpp"
#include "support/scratch_files.hpp"
#include "support/seeded_random.hpp"

namespace refcif {
namespace {

constexpr float bits(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }

// Marks a target expected to keep the value it had before the read.
constexpr float KEPT = -12345.0f;
constexpr float INITIAL[6] = {-1001.0f, -1002.0f, -1003.0f, -1004.0f, -1005.0f, -1006.0f};

// Each test reads its input through unit 25 over the bytes in memory.
class ReadList : public testing::Test {
 protected:
  void TearDown() override {
    unit_.reset();
    chosen_paths = Paths::fast;
  }

  // A fresh unit 25 over `bytes`, which it keeps.
  TextUnit& open(std::string_view bytes) {
    unit_.reset();
    bytes_ = bytes;
    unit_ = std::make_unique<TextUnit>(25, bytes_, path_);
    return *unit_;
  }

  struct Outcome : test_support::Ended {
    float values[6] = {};
  };

  Outcome read_six(std::string_view bytes) {
    TextUnit& unit = open(bytes);
    Outcome outcome;
    std::copy(std::begin(INITIAL), std::end(INITIAL), outcome.values);
    static_cast<test_support::Ended&>(outcome) =
        test_support::run_to_end([&] { read_list(unit, outcome.values); });
    return outcome;
  }

  // The record the unit reads next, or "<end>" at the end of the file.
  static std::string next_record(TextUnit& unit) {
    if (unit.reader.begin_record() != RecordStart::record) return "<end>";
    std::string text;
    for (int c = unit.reader.get(); c >= 0; c = unit.reader.get()) text += static_cast<char>(c);
    return text;
  }

  std::string report_line(IoError error) const {
    return "refcif: severe (" + std::to_string(static_cast<int>(error)) +
           "): " + std::string(io_error_text(error)) + ", unit 25, file " + path_ + "\n";
  }

  const std::string path_ = "/data/cell.ref";
  std::string bytes_;
  std::unique_ptr<TextUnit> unit_;
};

struct ValuesCase {
  std::string_view input;
  float expected[6];
};

// Compares bit patterns, so that -0.0 and 0.0, and neighbouring floats, are told apart.
void expect_values(const float (&got)[6], const float (&expected)[6], std::string_view input) {
  for (int i = 0; i < 6; ++i) {
    const float want = expected[i] == KEPT ? INITIAL[i] : expected[i];
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want))
        << "target " << i << ": got " << got[i] << ", want " << want << ", input '" << input << "'";
  }
}

TEST_F(ReadList, ValuesWithBothLineEnds) {
  constexpr float K = KEPT;
  const ValuesCase cases[] = {
      // Separators, on one record and spread over several.
      {"5.4321 6.1 7.2 90 101.3 90\n", {5.4321f, 6.1f, 7.2f, 90, 101.3f, 90}},
      {"5.4321,6.1,7.2,90,101.3,90\n", {5.4321f, 6.1f, 7.2f, 90, 101.3f, 90}},
      {"5.4321 , 6.1 ,7.2,  90 , 101.3 ,90\n", {5.4321f, 6.1f, 7.2f, 90, 101.3f, 90}},
      {"5.4321\t6.1\t7.2\t90\t101.3\t90", {5.4321f, 6.1f, 7.2f, 90, 101.3f, 90}},
      {"\t 1\t,\t2 ,\t3\n4\n\n5 6\n", {1, 2, 3, 4, 5, 6}},
      {"10 10 10\n90 90 90\n", {10, 10, 10, 90, 90, 90}},
      {"\n   \n\t\n10 10 10 90 90 90\n", {10, 10, 10, 90, 90, 90}},
      {"10 10 10 90 90 90 1.5 more text\n", {10, 10, 10, 90, 90, 90}},
      // Null values, and the comma that only separates.
      {"10 10 10\n, 90 90 90\n", {10, 10, 10, 90, 90, 90}},
      {"10 10 10,\n, 90 90\n", {10, 10, 10, K, 90, 90}},
      {",10 10 90 90 90\n", {K, 10, 10, 90, 90, 90}},
      {"10,,10 90 90 90\n", {10, K, 10, 90, 90, 90}},
      {"1,,,,,6\n", {1, K, K, K, K, 6}},
      {",,,,,,\n", {K, K, K, K, K, K}},
      // The slash.
      {"10 10 10 /\n", {10, 10, 10, K, K, K}},
      {"10 10 10/90 90 90\n", {10, 10, 10, K, K, K}},
      {"/ 1 2 3 4 5 6\n", {K, K, K, K, K, K}},
      {"1,/\n", {1, K, K, K, K, K}},
      // Repetition.
      {"3*10.0 3*90\n", {10, 10, 10, 90, 90, 90}},
      {"2*5 4*\n", {5, 5, K, K, K, K}},
      {"10*1\n", {1, 1, 1, 1, 1, 1}},
      {"4*1 4*2\n", {1, 1, 1, 1, 2, 2}},
      {"0001*7 02*8 3*9\n", {7, 8, 8, 9, 9, 9}},
      {"99999999999999999999999*3\n", {3, 3, 3, 3, 3, 3}},
      {"3*,5 6 7\n", {K, K, K, 5, 6, 7}},   // the comma goes with the nulls...
      {"3* ,5 6 7\n", {K, K, K, 5, 6, 7}},  // ...and after a blank separates
      {"3*, ,5 6\n", {K, K, K, K, 5, 6}},   // a second comma is a null value
      {"1 2*/ 7 8 9\n", {1, K, K, K, K, K}},
      {"2*T 4*.f\n", {-1, -1, 0, 0, 0, 0}},
      {"2*-.5e1 4*+\n", {-5, -5, 0, 0, 0, 0}},
      // Number forms.
      {"1.0D0, 1.0E0, 1.0Q0, +1., 1, 100E-2\n", {1, 1, 1, 1, 1, 1}},
      {"1.5+2 1.5-2 7.2e - . 1\n", {150, 0.015f, 7.2f, 0, 0, 1}},
      {"1.5D+2 .5 5. +.5e1 -2.5q-1 000001\n", {150, 0.5f, 5, 5, -0.25f, 1}},
      {"1e+ 1e- 1d 2.5E+03 2.5e-0003 -7\n", {1, 1, 1, 2500, 0.0025f, -7}},
      // A number with no digits before its exponent is zero.
      {"-e5 .e5 +.D-3 --5 +-5 .\n", {0, 0, 0, 0, 0, 0}},
      {"0 -0 -0.0 0.000e99 -0E-99 000\n", {0, -0.0f, -0.0f, 0, -0.0f, 0}},
      // Truth values: only the letter counts.
      {"T .TRUE. F Fe .false. tuesday\n", {-1, -1, 0, 0, 0, -1}},
      {"T*3 f/x\n", {-1, 0, K, K, K, K}},
      // Pairs in parentheses give their first number; either may stand on its own record.
      {"(1.5, 2) (3,4)\n(\n5\n,\n6\n) 7 8 9\n", {1.5f, 3, 5, 7, 8, 9}},
      {"2*(1,2) 4*( -3 , 1e5 )\n", {1, 1, -3, -3, -3, -3}},
  };
  for (const ValuesCase& c : cases) {
    for (const bool crlf : {false, true}) {
      const std::string input = crlf ? test_support::with_crlf(c.input) : std::string(c.input);
      const Outcome got = read_six(input);
      EXPECT_FALSE(got.ended) << "input '" << c.input << "': " << got.report;
      expect_values(got.values, c.expected, input);
    }
  }
}

TEST_F(ReadList, RoundsThroughDoubleToSingle) {
  constexpr float K = KEPT;
  const std::string zeros(900, '0');
  const ValuesCase cases[] = {
      // The range of single precision, at its ends.
      {"1E-45 8E-46 7E-46 -1.4E-45 3.40282356E38 -3.4028235E38\n",
       {bits(0x00000001), bits(0x00000001), 0, bits(0x80000001), bits(0x7F7FFFFF),
        bits(0xFF7FFFFF)}},
      {"1E-50 -1E-50 1E-999999999999 -1E-99999999999999999999999 0E999999999999 1.17549435E-38\n",
       {0, -0.0f, 0, -0.0f, 0, bits(0x00800000)}},
      // 1 + 5*2^-24 lies halfway between two floats; ties go to the even one. An excess below
      // half a double's step is lost when the decimal is first rounded to double, so the
      // second number rounds as the tie does; the third is a double above the tie.
      {"1.000000298023223876953125 1.000000298023223876953125000000000001 "
       "1.0000002980232241 / \n",
       {bits(0x3F800002), bits(0x3F800002), bits(0x3F800003), K, K, K}},
  };
  for (const ValuesCase& c : cases) {
    const Outcome got = read_six(c.input);
    EXPECT_FALSE(got.ended) << got.report;
    expect_values(got.values, c.expected, c.input);
  }

  // Digits far beyond those kept still count: 1 + 5*2^-24 + 2^-53 is halfway between two
  // doubles and rounds to the even one, 1 + 5*2^-24, a float tie that goes down; a 1 some 900
  // digits further on moves it to the odd double above, and the float up.
  const std::string midpoint = "1.00000029802322398797542746251565404236316680908203125";
  const Outcome got =
      read_six(midpoint + " " + midpoint + zeros + "1 " + "1" + zeros + "e-900 0." + zeros +
               "25E901 " + "-" + zeros + "." + zeros + "1" + zeros + "e901 /\n");
  EXPECT_FALSE(got.ended) << got.report;
  expect_values(got.values, {bits(0x3F800002), bits(0x3F800003), 1, 2.5f, -1, KEPT},
                "long numbers");
}

// Short numbers are converted by one exact double operation; they must give the floats that the
// decimal text, correctly rounded to double and then to single, gives. Random numbers of 1 to 17
// digits (the quick path takes up to 15), the point anywhere, with and without an exponent.
TEST_F(ReadList, ShortNumbersRoundAsTheirDecimalTextDoes) {
  test_support::SeededRandom random(0x9E3779B97F4A7C15ull);
  for (int round = 0; round < 4000; ++round) {
    std::string line;
    std::string texts[6];
    for (std::string& text : texts) {
      if (random.below(2) == 0) text += '-';
      const std::uint64_t digits = 1 + random.below(17);
      const std::uint64_t point = random.below(digits + 1);
      for (std::uint64_t d = 0; d < digits; ++d) {
        if (d == point) text += '.';
        text += static_cast<char>('0' + random.below(10));
      }
      if (random.below(3) == 0)
        text += "e" + std::to_string(static_cast<int>(random.below(51)) - 30);  // stays in range
      line += text + " ";
    }
    const Outcome got = read_six(line + "\n");
    ASSERT_FALSE(got.ended) << got.report;
    float expected[6];
    for (int i = 0; i < 6; ++i) {
      double number = 0.0;
      std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), number);
      expected[i] = static_cast<float>(number);
    }
    expect_values(got.values, expected, line);
  }
}

// A real file, so that the records pass through the reader's buffer many times over.
TEST_F(ReadList, LongRecordsAreStreamed) {
  // 24 MiB of blanks before the first value and a number of 8 million digits.
  std::string input(24u << 20, ' ');
  input += "1" + std::string(8'000'000, '0') + "e-8000000 2 3 4 5 6";
  input += ' ' + std::string(4u << 20, 'x');
  input += "\nnext\n";
  const test_support::ScratchDir scratch;
  const std::string path = scratch.file("long.ref");
  test_support::write_file(path, input);
  TextUnit unit(25);
  connect(unit, path, ConnectMode::read);
  float values[6] = {};
  read_list(unit, values);
  const float expected[6] = {1, 2, 3, 4, 5, 6};
  expect_values(values, expected, "long record");
  EXPECT_EQ(next_record(unit), "next");
}

struct FailureCase {
  std::string_view input;
  IoError error;
};

TEST_F(ReadList, FailuresEndTheRunWithTheirReport) {
  const FailureCase cases[] = {
      // Characters that may not stand in a number are checked before the form.
      {"9O 1 1 1 1 1\n", IoError::list_syntax},
      {"1..5\n", IoError::list_syntax},
      {"1e2e3\n", IoError::list_syntax},
      {"E5\n", IoError::list_syntax},
      {"1-2-3x\n", IoError::list_syntax},
      {"1.5(2)\n", IoError::list_syntax},
      {"1\x01\n", IoError::list_syntax},
      {"1 2\r3 4 5 6\n", IoError::list_syntax},
      {"\xff\n", IoError::list_syntax},
      {"10 10 10 90 90\nP 21/c\n", IoError::list_syntax},
      // Characters that do not fit the form where they stand.
      {"1-2-3\n", IoError::input_conversion},
      {"1E5+\n", IoError::input_conversion},
      {"1+-2\n", IoError::input_conversion},
      {"1e.\n", IoError::input_conversion},
      {"1+2e3\n", IoError::input_conversion},
      {"1+.2\n", IoError::input_conversion},
      {"1.5+2.0\n", IoError::list_syntax},
      {"+1e2d\n", IoError::list_syntax},
      // Beyond single precision.
      {"1E39\n", IoError::input_conversion},
      {"-3.40282357E38\n", IoError::input_conversion},
      {"1E999999999999\n", IoError::input_conversion},
      {"1e99999999999999999999999999999999999999\n", IoError::input_conversion},
      // Items that are no numbers.
      {"'abc'\n", IoError::input_conversion},
      {"1 \"2\"\n", IoError::input_conversion},
      {")\n", IoError::list_syntax},
      {"*5\n", IoError::list_syntax},
      {"1,*\n", IoError::list_syntax},
      // Repeat counts: one or more digits, not zero, one per item.
      {"0*5\n", IoError::list_syntax},
      {"000*\n", IoError::list_syntax},
      {"-2*5\n", IoError::list_syntax},
      {"+2*5\n", IoError::list_syntax},
      {"2.5*5\n", IoError::list_syntax},
      {"1e1*5\n", IoError::list_syntax},
      {"2**5\n", IoError::list_syntax},
      {"2*3*4\n", IoError::list_syntax},
      {"2*)\n", IoError::list_syntax},
      {"2*'a'\n", IoError::input_conversion},
      {"2*1E39\n", IoError::input_conversion},
      // Pairs need two numbers, a comma and the closing parenthesis.
      {"(1)\n", IoError::list_syntax},
      {"(1 2)\n", IoError::list_syntax},
      {"(,2)\n", IoError::list_syntax},
      {"(1,)\n", IoError::list_syntax},
      {"(1,2,3)\n", IoError::list_syntax},
      {"(T,F)\n", IoError::list_syntax},
      {"(1/2)\n", IoError::list_syntax},
      {"(1,1e39)\n", IoError::input_conversion},
      {"(1,2\n", IoError::end_of_file},
      // The file ends before the list is complete.
      {"", IoError::end_of_file},
      {"\n  \n\t\n", IoError::end_of_file},
      {"10 10 10\n", IoError::end_of_file},
      {"10 10 10\n\x1a\n90 90 90\n", IoError::end_of_file},
  };
  for (const FailureCase& c : cases) {
    const Outcome got = read_six(c.input);
    ASSERT_TRUE(got.ended) << "input '" << c.input << "' did not fail";
    EXPECT_EQ(got.status, fatal_status(c.error)) << "input '" << c.input << "': " << got.report;
    EXPECT_EQ(got.report, report_line(c.error)) << "input '" << c.input << "'";
  }
}

TEST_F(ReadList, TargetsFilledBeforeAFailureKeepTheirValues) {
  const Outcome got = read_six("1 2\n3x\n");
  EXPECT_EQ(got.status, fatal_status(IoError::list_syntax));
  expect_values(got.values, {1, 2, KEPT, KEPT, KEPT, KEPT}, "1 2 3x");
}

struct NextRecordCase {
  std::string_view input;
  std::string_view next;
};

TEST_F(ReadList, NextReadBeginsAfterTheRecordOfTheLastValue) {
  const NextRecordCase cases[] = {
      {"1 2 3 4 5 6\nnext\n", "next"},
      {"1 2 3 4 5 6 7 8 text\nnext\n", "next"},
      {"1 2 3 4 5 6,\nnext\n", "next"},
      {"1 2 3\n\n4 5\n6 7\nnext\n", "next"},
      {"1 2 3 / 4 5 6\nnext\n", "next"},
      {"1 2 3\n/\nnext\n", "next"},
      {"3*1 4*2\nnext\n", "next"},
      {"5*1 1*\nnext\n", "next"},
      {"5*1 1*,\nnext\n", "next"},
      {"1 2 3 4 5 T\n\nnext\n", ""},
      {"1 2 3 4 5 (6,\n7) 8\nnext\n", "next"},
      {"1 2 3 4 5 6", "<end>"},
      {"1 2 3 4 5 6\n", "<end>"},
  };
  for (const NextRecordCase& c : cases) {
    for (const bool crlf : {false, true}) {
      const std::string input = crlf ? test_support::with_crlf(c.input) : std::string(c.input);
      TextUnit& unit = open(input);
      float values[6] = {};
      read_list(unit, values);
      EXPECT_EQ(next_record(unit), c.next) << "input '" << input << "'";
    }
  }
}

TEST_F(ReadList, EachReadStartsAtAFreshRecord) {
  TextUnit& unit = open("1 2 3 4 5 6 7 8\n9 10 11 12 13 3*14\n, 15\n");
  float first[6] = {};
  float second[6] = {};
  float third[2] = {-1, -2};
  read_list(unit, first);
  read_list(unit, second);
  // Neither the pending repetition nor the value seen last carries over: the comma is a null.
  read_list(unit, third);
  expect_values(first, {1, 2, 3, 4, 5, 6}, "first read");
  expect_values(second, {9, 10, 11, 12, 13, 14}, "second read");
  EXPECT_EQ(third[0], -1.0f);
  EXPECT_EQ(third[1], 15.0f);
  EXPECT_EQ(next_record(unit), "<end>");
}

// What the read tells the caller about each target: how it was filled, and where its item begins.
TEST_F(ReadList, TargetsSayWhereTheirItemsBegin) {
  using enum Filled;
  struct Expected {
    Filled filled;
    std::uint64_t line;
    std::uint64_t column;
  };
  struct TargetCase {
    std::string_view input;
    Expected targets[6];
  };
  const TargetCase cases[] = {
      {"1 2,3\n\t4 , 5 6\n",
       {{number, 1, 1},
        {number, 1, 3},
        {number, 1, 5},
        {number, 2, 2},
        {number, 2, 6},
        {number, 2, 8}}},
      {",2 3*7 T\n",
       {{kept, 1, 1},
        {number, 1, 2},
        {number, 1, 4},
        {number, 1, 4},
        {number, 1, 4},
        {truth_value, 1, 8}}},
      {"2*T 2* .f 9\n",
       {{truth_value, 1, 1},
        {truth_value, 1, 1},
        {kept, 1, 5},
        {kept, 1, 5},
        {truth_value, 1, 8},
        {number, 1, 11}}},
      {"1 2 /\n",
       {{number, 1, 1}, {number, 1, 3}, {kept, 1, 5}, {kept, 1, 5}, {kept, 1, 5}, {kept, 1, 5}}},
      // Plain numbers between blanks and tabs, the whole list on its first line.
      {"  5.6402 -5.6402\t+5.64 90 90.0 .5 7\n",
       {{number, 1, 3},
        {number, 1, 10},
        {number, 1, 18},
        {number, 1, 24},
        {number, 1, 27},
        {number, 1, 32}}},
      {"1 2 3 4 5\n6\n",
       {{number, 1, 1},
        {number, 1, 3},
        {number, 1, 5},
        {number, 1, 7},
        {number, 1, 9},
        {number, 2, 1}}},
      // A pair begins where its parenthesis stands, whatever lines it goes on over.
      {"\n(1,\n2) 3\n 4 5 6 7\n",
       {{number, 2, 1},
        {number, 3, 4},
        {number, 4, 2},
        {number, 4, 4},
        {number, 4, 6},
        {number, 4, 8}}},
  };
  // Through the line read in one step where it is plain, and item by item.
  for (const Paths paths : {Paths::fast, Paths::plain})
    for (const TargetCase& c : cases) {
      chosen_paths = paths;
      for (const bool crlf : {false, true}) {
        const std::string input = crlf ? test_support::with_crlf(c.input) : std::string(c.input);
        ListTarget targets[6];
        const ListOutcome outcome = read_list(open(input), targets, OnFailure::return_status);
        EXPECT_EQ(outcome.failure, ListFailure::none) << input;
        for (int i = 0; i < 6; ++i) {
          const Expected& want = c.targets[i];
          EXPECT_EQ(targets[i].filled, want.filled) << "target " << i << " of '" << input << "'";
          EXPECT_EQ(targets[i].item.line, want.line) << "target " << i << " of '" << input << "'";
          EXPECT_EQ(targets[i].item.column, want.column)
              << "target " << i << " of '" << input << "'";
        }
      }
    }
  ListTarget targets[6];
  read_list(open("1 2 3 4 .TRUE. 2*F\n"), targets, OnFailure::return_status);
  EXPECT_EQ(targets[4].text.kept(), ".TRUE.");
  EXPECT_EQ(targets[5].text.kept(), "2*F");
}

// Text after the value of the last target, on its line: values the list did not need.
TEST_F(ReadList, ValuesLeftUnreadOnTheLastLine) {
  struct UnreadCase {
    std::string_view input;
    std::uint64_t column;  // 0: nothing left unread
    std::string_view text;
  };
  const std::string long_tail = "1 2 3 4 5 6 " + std::string(50, 'z') + "  \n";
  const std::string forty(40, 'z');
  const UnreadCase cases[] = {
      {"1 2 3 4 5 6\n", 0, ""},
      {"1 2 3 4 5 6 \t \n", 0, ""},
      {"1 2 3 4 5 6,\n", 0, ""},             // the comma after the last value only separates
      {"1 2 3 4 5 6 / a comment\n", 0, ""},  // a slash ends the list and what follows it
      {"4*1 4*2\n", 0, ""},                  // repetitions beyond the list are dropped
      {"1 2 3\n4 5 6\n7\n", 0, ""},          // the next line is the caller's
      {"1 2 3 / 4 5 6\n", 0, ""},            // ended by the slash before its last target
      {"1 2 3 4 5 6 7\n", 13, "7"},
      {"1 2 3 4 5 6 , 7  \n", 15, "7"},
      {"1 2 3 4 5 6,,\n", 13, ","},
      {"5,64 5,64 5,64 90 90 90\n", 16, "90 90 90"},
      {"6*1 2\n", 5, "2"},
      {long_tail, 13, forty},
  };
  for (const Paths paths : {Paths::fast, Paths::plain})
    for (const UnreadCase& c : cases) {
      chosen_paths = paths;
      for (const bool crlf : {false, true}) {
        const std::string input = crlf ? test_support::with_crlf(c.input) : std::string(c.input);
        ListTarget targets[6];
        const ListOutcome outcome = read_list(open(input), targets, OnFailure::return_status);
        EXPECT_EQ(outcome.unread.line, c.column == 0 ? 0u : 1u) << "'" << input << "'";
        EXPECT_EQ(outcome.unread.column, c.column) << "'" << input << "'";
        EXPECT_EQ(outcome.unread_text.kept(), c.text) << "'" << input << "'";
      }
    }
  ListTarget targets[6];
  EXPECT_EQ(read_list(open(long_tail), targets, OnFailure::return_status).unread_text.length, 50u);
}

// A failure returned instead of reported: its kind, the refused item and where it begins, or the
// line reached; the targets before it are filled.
TEST_F(ReadList, FailuresReturnedWithTheirPlace) {
  struct ReturnedCase {
    std::string_view input;
    ListFailure failure;
    std::uint64_t line;
    std::uint64_t column;
    std::string_view refused;
  };
  const ReturnedCase cases[] = {
      {"1 2 x3 4\n", ListFailure::syntax, 1, 5, "x3"},
      {"1 2 5.6402(3) 4\n", ListFailure::syntax, 1, 5, "5.6402(3)"},
      {"1 2\n 3*x 4\n", ListFailure::syntax, 2, 2, "3*x"},
      {"1e39,2\n", ListFailure::range, 1, 1, "1e39"},
      {"1 1-2-3/\n", ListFailure::form, 1, 3, "1-2-3"},
      {"'a b'\n", ListFailure::quoted_text, 1, 1, "'a"},
      {"1 (2 3) 4\n", ListFailure::syntax, 1, 3, "(2 3)"},
      {"1 2\n", ListFailure::end_of_file, 1, 0, ""},
      {"1 2\n\n  \n", ListFailure::end_of_file, 3, 0, ""},
      {"", ListFailure::end_of_file, 0, 0, ""},
  };
  for (const ReturnedCase& c : cases) {
    for (const bool crlf : {false, true}) {
      const std::string input = crlf ? test_support::with_crlf(c.input) : std::string(c.input);
      ListTarget targets[6];
      targets[0].value = -1.0f;
      TextUnit& unit = open(input);
      testing::internal::CaptureStderr();
      const ListOutcome outcome = read_list(unit, targets, OnFailure::return_status);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a returned failure is reported";
      EXPECT_EQ(outcome.failure, c.failure) << "'" << input << "'";
      EXPECT_EQ(outcome.where.line, c.line) << "'" << input << "'";
      EXPECT_EQ(outcome.where.column, c.column) << "'" << input << "'";
      EXPECT_EQ(outcome.refused.kept(), c.refused) << "'" << input << "'";
    }
  }
  ListTarget targets[6];
  targets[2].value = -1.0f;
  read_list(open("1 2 x3\n"), targets, OnFailure::return_status);
  EXPECT_EQ(targets[0].value, 1.0f);
  EXPECT_EQ(targets[1].value, 2.0f);
  EXPECT_EQ(targets[2].value, -1.0f);
}

}  // namespace
}  // namespace refcif
