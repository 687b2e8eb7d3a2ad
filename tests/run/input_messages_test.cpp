#include "run/input_messages.hpp"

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

TEST(InputMessages, LinesAndTheirCount) {
  TextUnit input(25, "", "/data/x.ref");
  InputMessages messages(input);
  const UnitCell flat{1, 1, 1, 10, 10, 90};
  // The location lines are put together for the report to write after its own line.
  EXPECT_EQ(messages.line_not_read(ReadStatus::end_of_file, {12, 0}, InputPlace::formula_line,
                                   {12, "new7000012", "Zinc"}),
            "refcif: /data/x.ref:12: the file ends at the formula line of block 12 "
            "(data_new7000012, \"Zinc\")");
  EXPECT_EQ(messages.located({3, 22}, "'9O' is not a number,", InputPlace::cell_numbers,
                             {3, "new7000003", ""}),
            "refcif: /data/x.ref:3:22: '9O' is not a number, in the cell numbers of block 3 "
            "(data_new7000003, \"\")");
  testing::internal::CaptureStderr();
  messages.warn({4, 1}, "cell length a = 0 is not above 0", "new7000004");
  messages.check_volume(std::nullopt, flat, {5, 2}, {5, "new7000005", "Flat"});
  messages.check_volume(0.004f, flat, {6, 1}, {6, "new7000006", "Tiny"});
  messages.check_volume(0.006f, flat, {7, 1}, {7, "new7000007", "Small"});
  messages.failed_blocks(2, 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "refcif: /data/x.ref:4:1: warning: cell length a = 0 is not above 0 (data_new7000004)\n"
            "refcif: sqrt: domain error (6201): cell of data_new7000005 has no real volume\n"
            "refcif: /data/x.ref:5:2: the angles 10, 10 and 90 give no real volume, in the cell "
            "numbers of block 5 (data_new7000005, \"Flat\")\n"
            "refcif: /data/x.ref:6:1: warning: the cell volume is 0.00 (data_new7000006)\n"
            "refcif: /data/x.ref: 2 of 7 blocks failed\n");
  EXPECT_EQ(messages.warnings(), 3u);
}

// A warning line is put together in a fixed buffer unless its parts might not fit; a path, text
// or label too long for it gives the same line the other way.
TEST(InputMessages, WarningLinesOfAnyLength) {
  const struct {
    std::size_t path_length;
    InputLocation where;
    std::size_t text_length;
    std::size_t label_length;
  } cases[] = {
      {12, {4, 1}, 30, 7},          {12, {18446744073709551615u, 18446744073709551615u}, 30, 7},
      {12, {9, 0}, 30, 7},          {400, {4, 7}, 30, 7},
      {12, {4, 1}, 600, 7},         {12, {4, 1}, 30, 500},
      {5000, {123456, 0}, 256, 80},
  };
  for (const auto& c : cases) {
    const std::string path = "/" + std::string(c.path_length - 1, 'p');
    const std::string text(c.text_length, 't');
    const std::string label(c.label_length, 'L');
    TextUnit input(25, "", path);
    InputMessages messages(input);
    testing::internal::CaptureStderr();
    messages.warn(c.where, text, label);
    std::string expected = "refcif: " + path + ":" + std::to_string(c.where.line);
    if (c.where.column > 0) expected += ":" + std::to_string(c.where.column);
    expected += ": warning: " + text + " (data_" + label + ")\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected)
        << c.path_length << " " << c.text_length << " " << c.label_length;
    EXPECT_EQ(messages.warnings(), 1u);
  }
}

}  // namespace
}  // namespace refcif
