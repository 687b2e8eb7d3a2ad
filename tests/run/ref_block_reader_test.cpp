#include "run/ref_block_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace refcif {
namespace {

// The title as read: its text, the length measured over the record's bytes (which must be the
// trimmed length of the whole 2000-byte field), and the reading chosen on it.
TEST(RefBlockReader, TitleLengthAndReading) {
  const std::string long_title(2500, 'x');
  const std::string cut_in_character = std::string(1999, 'y') + "\xC3\xA9 more";
  struct Case {
    std::string input;
    std::string title;
    TextReading reading;
  };
  const Case cases[] = {
      {"NaCl rock salt   \nNa Cl\n", "NaCl rock salt", TextReading::utf8},
      {"caf\xC3\xA9\r\n", "caf\xC3\xA9", TextReading::utf8},
      {"\nsecond line\n", "second line", TextReading::utf8},
      {"\n \t \nNa Cl\n", "unknown", TextReading::utf8},  // two blank lines: no title
      {"\t\n\t\n", "unknown", TextReading::utf8},
      {"a\t  \n", "a\t", TextReading::utf8},               // a tab is text, only blanks are trimmed
      {"t\xC3   \n", "t\xC3", TextReading::windows_1252},  // incomplete before the blanks
      {"t\xC3\n", "t\xC3", TextReading::windows_1252},     // and at the record's end
      {long_title + "\n", std::string(2000, 'x'), TextReading::utf8},
      // The cut leaves half a character at the field's end: UTF-8 so far.
      {cut_in_character + "\n", cut_in_character.substr(0, 2000), TextReading::utf8},
  };
  for (const Case& c : cases) {
    TextUnit unit(25, c.input, "in.ref");
    RefBlockReader reader{unit};
    RefBlock block;
    ASSERT_EQ(reader.read_title(block), LineOutcome::text) << c.input;
    EXPECT_EQ(std::string(block.title.data(), block.title_length), c.title) << c.input;
    EXPECT_EQ(block.title_length, trimmed_length(block.title)) << c.input;
    EXPECT_EQ(block.title_reading, c.reading) << c.input;
  }
}

}  // namespace
}  // namespace refcif
