#include "driver/input_messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace refcif {
namespace {

TEST(InputMessages, TextsAsShown) {
  struct Case {
    std::string_view text;
    std::size_t length;  // of the whole text
    std::string shown;
  };
  const std::string forty(40, 'x');
  const std::string forty_one(41, 'x');
  // An accented letter across the 40th byte: the cut moves back before it.
  const std::string accent = std::string(39, 'a') + "\xC3\xA9z";
  // The dots depend on the length of the whole text and not on the bytes at hand: 40 bytes out of
  // 40 get none, the same 40 out of 75 do. In the accent case the two-byte letter fills bytes 40
  // and 41, so a cut after 40 would halve it and 39 bytes remain. Control characters come out as
  // \x and two hex digits.
  const Case cases[] = {
      {"9O", 2, "'9O'"},
      {forty, 40, "'" + forty + "'"},
      {forty_one, 41, "'" + forty + "...'"},
      {forty, 75, "'" + forty + "...'"},  // only the first 40 bytes kept of 75
      {accent, accent.size(), "'" + std::string(39, 'a') + "...'"},
      {"a\tb\x01\x7f", 5, "'a\\x09b\\x01\\x7f'"},
      {"W\xC3\xBCstit", 8, "'W\xC3\xBCstit'"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_shown(out, c.text, c.length);
    EXPECT_EQ(out, c.shown);
  }
}

TEST(InputMessages, NumbersInTheirShortestForm) {
  struct Case {
    float value;
    std::string_view shown;
  };
  // The fewest digits that still read back as the same float: 5.6402f gives 5.6402, not the longer
  // decimal expansion of its binary value. Negative zero keeps its sign.
  const Case cases[] = {{200.0f, "200"},     {-90.0f, "-90"},  {0.0f, "0"},
                        {5.6402f, "5.6402"}, {1e-5f, "1e-05"}, {-0.0f, "-0"}};
  for (const Case& c : cases) {
    std::string out;
    append_number(out, c.value);
    EXPECT_EQ(out, c.shown);
  }
}

TEST(InputMessages, LinesAndTheirCount) {
  TextUnit input(25, "", "/data/x.ref");
  InputMessages messages(input);
  // Angles of 10 and 10 cannot span one of 90: 1 - 2*cos(10)^2 is about -0.94, and the volume
  // would need its square root.
  const UnitCell flat{1, 1, 1, 10, 10, 90};
  testing::internal::CaptureStderr();
  // A column of 0 means that no column is known, and the line then shows the line number alone.
  messages.line_not_read(ReadStatus::end_of_file, {12, 0}, InputPlace::formula_line,
                         {12, "7000012", "Zinc"});
  messages.locate({3, 22}, "'9O' is not a number,", InputPlace::cell_numbers, {3, "7000003", ""});
  messages.warn({4, 1}, "cell length a = 0 is not above 0", "7000004");
  messages.check_volume(std::nullopt, flat, {5, 2}, {5, "7000005", "Flat"});
  messages.check_volume(0.004f, flat, {6, 1}, {6, "7000006", "Tiny"});
  // Printed with two decimals, 0.004 becomes 0.00 and is warned about, while 0.006 becomes 0.01
  // and adds no line.
  messages.check_volume(0.006f, flat, {7, 1}, {7, "7000007", "Small"});
  messages.failed_blocks(2, 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "refcif: /data/x.ref:12: the file ends at the formula line of block 12 "
            "(data_new7000012, \"Zinc\")\n"
            "refcif: /data/x.ref:3:22: '9O' is not a number, in the cell numbers of block 3 "
            "(data_new7000003, \"\")\n"
            "refcif: /data/x.ref:4:1: warning: cell length a = 0 is not above 0 (data_new7000004)\n"
            "refcif: sqrt: domain error (6201): cell of data_new7000005 has no real volume\n"
            "refcif: /data/x.ref:5:2: the angles 10, 10 and 90 give no real volume, in the cell "
            "numbers of block 5 (data_new7000005, \"Flat\")\n"
            "refcif: /data/x.ref:6:1: warning: the cell volume is 0.00 (data_new7000006)\n"
            "refcif: /data/x.ref: 2 of 7 blocks failed\n");
  // Not the number of lines marked as warnings: two carry that word, yet the count is 3.
  EXPECT_EQ(messages.warnings(), 3u);
}

}  // namespace
}  // namespace refcif
